#!/usr/bin/env python3
"""Large documents, side by side in one run: what the format's limits of
16,000,000 lines and 2 GiB cost the viewer and dolv-attach.

  bench/large_doc_bench.py [--build DIR] [-n N] [--dir DIR] [--no-valgrind] [--out FILE]

Figures (80 x 25 pseudo-terminal, TERM=xterm-256color, LANG=C.UTF-8):
  first screen   dolv_first_screen over a document of 1,000,000 lines (48 MB)
                 and one of 16,000 lines of the same kind, in turn (the index
                 of the large one, 4 MB, is read and checked whole first)
  Down           callgrind instructions per Down (20 of them, the run less
                 its start) in both, and the time per Down, sent alone and
                 read until the output pauses
  dolv-attach    of a 1 GB text (10,700,000 lines of 100 bytes) beside cp of
                 the same text and an fsync of the copy, each after a sync;
                 peak memory is dolv-attach's maximum resident set size
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import limits_bench as lb  # noqa: E402
import run_bench as rb  # noqa: E402

WORDS = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta", b"iota", b"kappa"]


def write_doc(path, lines, width=46):
    """`lines` numbered lines of words, CR LF; every line `width` bytes."""
    with open(path, "wb") as f:
        chunk = []
        for n in range(1, lines + 1):
            words = b" ".join(WORDS[(n * 7 + k) % len(WORDS)] for k in range(8))
            line = (b"Line %d " % n + words)[:width].ljust(width, b".")
            chunk.append(line + b"\r\n")
            if len(chunk) == 65536:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def down_time(program, env, first, steps=20):
    s = rb.Session([program], env)
    s.wait_for(first, 30)
    times = []
    for _ in range(steps):
        sent = s.send(rb.DOWN)
        s.settle()
        times.append(s.last_byte - sent)
    s.finish(rb.ESC_QUIT)
    return statistics.mean(times)


def attach_figures(build, workdir, runs):
    text = os.path.join(workdir, "gb.txt")
    write_doc(text, 10_700_000, 98)
    out = os.path.join(workdir, "gb")
    attach, cp, rss = [], [], []
    for _ in range(runs):
        if os.path.exists(out):
            os.unlink(out)
        os.sync()
        start = time.perf_counter()
        r = subprocess.run(["/usr/bin/time", "-f", "%M", lb.rb.find_tool(build, "dolv-attach"), "--viewer",
                            rb.find_tool(build, "dolv-bare"), text, "-o", out], check=True, capture_output=True,
                           text=True)
        attach.append(time.perf_counter() - start)
        rss.append(int(r.stderr.strip().split("\n")[-1]))
        cp.append(lb.cp_fsync(text, workdir))
    size = os.path.getsize(text)
    os.unlink(out)
    os.unlink(text)
    return size, statistics.median(attach), statistics.median(cp), max(rss)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("-n", type=int, default=3)
    ap.add_argument("--dir", default=None, help="where the documents are written (default: a temporary directory)")
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    workdir = tempfile.mkdtemp(prefix="dolv-large.", dir=args.dir)
    env = rb.environment()
    rows = []
    try:
        programs = {}
        for name, lines in (("16000", 16_000), ("1000000", 1_000_000)):
            text = os.path.join(workdir, f"doc{name}.txt")
            write_doc(text, lines)
            programs[name] = os.path.join(workdir, f"doc{name}")
            lb.attach(build, text, programs[name])
        first = re.compile(rb"Line 1 theta")
        out = subprocess.run([os.path.join(build, "dolv_first_screen"), "--all", str(max(40, 10 * args.n)),
                              programs["1000000"], "--", programs["16000"]], env=env, check=True,
                             capture_output=True, text=True).stdout.split("\n")
        firsts = [statistics.median(float(v) for v in line.split()[1:]) for line in out[:2]]
        rows.append(("first screen, 1,000,000 lines / 16,000 lines", f"{firsts[0]:.2f} ms / {firsts[1]:.2f} ms",
                     f"{firsts[0] / firsts[1]:.2f}x", "<= 1.5x"))
        downs = [statistics.median(down_time(programs[n], env, first) for _ in range(args.n))
                 for n in ("1000000", "16000")]
        rows.append(("time per Down, 1,000,000 / 16,000 lines", f"{downs[0] * 1e3:.3f} ms / {downs[1] * 1e3:.3f} ms",
                     f"{downs[0] / downs[1]:.2f}x", "as cheap"))
        if not args.no_valgrind and shutil.which("valgrind"):
            irs = [lb.key_instructions([programs[n]], env, first, workdir, n)[0] for n in ("1000000", "16000")]
            rows.append(("instructions per Down, 1,000,000 / 16,000 lines", f"{irs[0]:.0f} / {irs[1]:.0f}",
                         f"{irs[0] / irs[1]:.2f}x", "as cheap"))
        size, attach, cp, rss = attach_figures(build, workdir, args.n)
        rows.append((f"dolv-attach of a {size / 1e9:.2f} GB text / cp + fsync", f"{attach:.2f} s / {cp:.2f} s",
                     f"{attach / cp:.2f}x", "<= 2x"))
        rows.append(("dolv-attach's peak memory (maximum resident set)", f"{rss / 1024:.1f} MB", "", "<= 8 MB"))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    table = ["| figure | measured | ratio | goal |", "|---|---|---|---|"]
    table += [f"| {a} | {b} | {c} | {d} |" for a, b, c, d in rows]
    print("\n".join(table))
    if args.out:
        with open(args.out, "w") as f:
            f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
