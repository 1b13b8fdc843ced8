#!/usr/bin/env python3
"""Times dolv-attach on the largest text the viewer takes, 16000 lines of 5999
bytes (96 MB), beside copying the same text with cp and syncing the copy to
disk, which is the least any tool that writes it safely can do. Peak memory is
dolv-attach's maximum resident set size, as /usr/bin/time reports it.

Cases: an ASCII text with LF line ends (attached as it stands), and the same
text in UTF-8 with a tab and an "é" on every line (converted, tabs expanded).

Usage: bench/attach_bench.py [--build build] [-n 5] [--dir /tmp]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

LINES = 16000
WIDTH = 5999


def write_text(path, utf8):
    row = bytearray()
    for i in range(WIDTH):
        row.append(ord("a") + (i * 7 + i // 26) % 26)
    if utf8:
        # 5999 bytes after conversion: a tab at column 0 (8 blanks) and an é
        # (two bytes in, one out) stand for 8 + 1 of the letters.
        row = b"\t" + "é".encode() + row[9:]
    with open(path, "wb") as f:
        for _ in range(LINES):
            f.write(row)
            f.write(b"\n")


def run(argv, work):
    """Wall time, and peak RSS in KB as /usr/bin/time reports it (the rusage
    of a child forked from this Python process would count Python's pages
    from before the exec)."""
    rss = os.path.join(work, "rss")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss] + argv, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    with open(rss) as f:
        return elapsed, int(f.read().split()[-1])


def copy_and_sync(src, dst):
    start = time.perf_counter()
    subprocess.run(["cp", src, dst], check=True)
    fd = os.open(dst, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("-n", type=int, default=5)
    ap.add_argument("--dir", default=None)
    args = ap.parse_args()
    attach = os.path.join(args.build, "dolv-attach")
    viewer = os.path.join(args.build, "dolv-bare")
    with tempfile.TemporaryDirectory(dir=args.dir) as work:
        print(f"| text | dolv-attach | cp + fsync | ratio | dolv-attach peak RSS |")
        print(f"| --- | --- | --- | --- | --- |")
        for name, utf8 in (("ASCII, LF", False), ("UTF-8, a tab per line", True)):
            text = os.path.join(work, "text.txt")
            write_text(text, utf8)
            size = os.path.getsize(text)
            times, copies, rss = [], [], []
            for _ in range(args.n):
                copies.append(copy_and_sync(text, os.path.join(work, "copy.txt")))
                t, r = run([attach, "--viewer", viewer, text, "-o", os.path.join(work, "prog")], work)
                times.append(t)
                rss.append(r)
            a, c = statistics.median(times), statistics.median(copies)
            print(f"| {name}, {size / 1e6:.0f} MB | {a:.3f} s | {c:.3f} s | {a / c:.2f} | {max(rss) / 1024:.1f} MB |")


if __name__ == "__main__":
    main()
