#!/usr/bin/env python3
"""dolv at the format's limits and beside the floors: the least work any
program doing the same job must do, measured here on the same machine.

  bench/limits_bench.py [--build DIR] [-n N] [--no-valgrind] [--out FILE]

Figures (80 x 25 pseudo-terminal, TERM=xterm-256color, LANG=C.UTF-8):
  first screen    dolv_first_screen over bench/gen_doc.py's document, dolv,
                  less and the floor (dolv_floor_screen: a static program that
                  reads 6000 bytes and writes one screen), with this process's
                  PATH and with an empty PATH (the viewer's init file search)
  per key         callgrind instructions per Down and per Up (20 of each, the
                  run less its start), and CPU time per key with Down held at
                  30 keys a second for 10 s (wait4 rusage, less a run that only
                  starts and idles as long), dolv and less in turn
  largest texts   documents of 1000 to 16000 lines of 5999 bytes (6 to 96 MB):
                  a search with no hit from the top (Enter until the "not
                  found" row), beside the floor (dolv_floors: large reads and
                  memmem over as many bytes of the same program file), and a
                  copy of the whole document (Alt-C F, Enter until the file is
                  in place and the viewer writes again, so the copy's syncs
                  are done) beside cp of the program file (1.5 MB more) and an
                  fsync of the copy, each copy after a sync; the growth as a
                  log-log slope (1 is linear)
  size            of dolv-bare, beside the floor program (static, stripped)
"""
import argparse
import math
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
import gen_doc  # noqa: E402
import run_bench as rb  # noqa: E402

SERIES = [1000, 2000, 4000, 8000, 16000]
WIDTH = 5999
NO_HIT = b"Qzxqzxqzx"  # the generated letters hold no q, x or z
UP = b"\x1bOA"


def write_limits_doc(path, lines):
    """`lines` lines of 5999 letters and blanks, CR LF, no q, x or z."""
    letters = b"abcdefghijklmnoprstuvwy"
    base = bytes(letters[(i * 7 + i // 23) % len(letters)] if i % 9 else 32 for i in range(WIDTH + 64))
    with open(path, "wb") as f:
        for n in range(lines):
            start = n % 64
            f.write(base[start:start + WIDTH] + b"\r\n")


def attach(build, text, out):
    subprocess.run([rb.find_tool(build, "dolv-attach"), "--viewer", rb.find_tool(build, "dolv-bare"), text, "-o", out],
                   check=True, stdout=subprocess.DEVNULL)


def first_pattern(text_path):
    """Line 1's first word of three letters or more: a stretch of blanks may
    go out as a cursor move."""
    with open(text_path, "rb") as f:
        line = f.read(200)
    return re.compile(re.escape(re.search(rb"[A-Za-z]{3,}", line).group(0)))


def search_no_hit(viewer, env, first):
    s = rb.Session([viewer], env)
    s.wait_for(first, 30)
    s.send(b"/")
    s.settle()
    s.send(NO_HIT)
    s.settle()
    sent = s.send(b"\r")
    done = s.wait_for(re.compile(b"not found"), 60)
    s.finish(rb.ESC_QUIT)
    return done - sent


def copy_whole(viewer, env, first, workdir, expected):
    target = os.path.join(workdir, "copyout.txt")
    if os.path.exists(target):
        os.unlink(target)
    s = rb.Session([viewer], env)
    s.wait_for(first, 30)
    for key in (b"\x1bc", b"F", b"copyout.txt"):
        s.send(key)
        s.settle()
    os.sync()
    sent = s.send(b"\r")
    while not (os.path.exists(target) and os.path.getsize(target) == expected):
        s._read(0.0005)
    # The file may be in place before it is on the disk (a new file is named
    # before its fsync): the copy is done when the viewer next writes, the
    # redraw after the copy or its answer to a Down.
    s.settle(0)
    s.send(rb.DOWN)
    shown = len(s.output)
    while len(s.output) == shown:
        s._read(0.0005)
    done = s.last_byte
    s.settle()
    s.finish(rb.ESC_QUIT)
    os.unlink(target)
    return done - sent


def cp_fsync(text, workdir):
    target = os.path.join(workdir, "cpout.txt")
    os.sync()
    start = time.perf_counter()
    subprocess.run(["cp", text, target], check=True)
    fd = os.open(target, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    took = time.perf_counter() - start
    os.unlink(target)
    return took


def search_floor(build, program, size):
    """Over the last `size` bytes of the program file: as many bytes as the
    text, from the file the viewer reads."""
    offset = str(os.path.getsize(program) - size)
    out = subprocess.run([os.path.join(build, "dolv_floors"), "search", program, offset, NO_HIT.decode()], check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]) / 1000


def slope(sizes, times):
    xs = [math.log(s) for s in sizes]
    ys = [math.log(t) for t in times]
    mx, my = statistics.mean(xs), statistics.mean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def key_instructions(program_argv, env, first, workdir, tag):
    """Callgrind Ir of start + quit, + 20 Downs, + 20 Downs and 20 Ups."""
    def run(downs, ups, name):
        out = os.path.join(workdir, f"callgrind.{tag}.{name}")
        s = rb.Session(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", f"--log-file={out}.log"]
                       + program_argv, env, 40.0)
        s.wait_for(first, 60)
        for key in [rb.DOWN] * downs + [UP] * ups:
            s.send(key)
            s.settle(0.01)
        quit_keys = [(b"q", 0.01)] if "less" in program_argv[0] else rb.ESC_QUIT
        s.finish(quit_keys, 60)
        return rb.callgrind_total(out)
    base, down, both = run(0, 0, "start"), run(20, 0, "down"), run(20, 20, "up")
    return (down - base) / 20, (both - down) / 20


def held_key_cpu(program_argv, env, first, quit_keys, keys=300, rate=30.0):
    """CPU seconds per key with Down sent `rate` times a second, less the CPU
    of a run that idles as long. 300 keys (10 s): the start and quit, which
    the idle run takes away, vary by about a millisecond from run to run,
    which over 90 keys was 10 us a key."""
    def run(send):
        s = rb.Session(program_argv, env)
        s.wait_for(first, 30)
        begin = time.perf_counter()
        for i in range(keys):
            due = begin + i / rate
            while time.perf_counter() < due:
                s._read(max(0.0, due - time.perf_counter()))
            if send:
                s.send(rb.DOWN)
        s.settle()
        return s.finish(quit_keys)
    return (run(True) - run(False)) / keys


def document_figures(args, build, workdir, env, less, timer, floor_screen):
    """First screen and keys on the benchmark document, beside less."""
    lines_out = []
    doc = os.path.join(workdir, "bench.txt")
    with open(doc, "wb") as f:
        f.write(gen_doc.document())
    viewer = os.path.join(workdir, "bench-viewer")
    attach(build, doc, viewer)
    first = first_pattern(doc)
    table = ["| first screen (dolv_first_screen, 40 turns, median) | dolv | less | floor | dolv / less |",
             "| --- | --- | --- | --- | --- |"]
    for label, path in (("this PATH", env["PATH"]), ("empty PATH", "")):
        out = subprocess.run([timer, "--all", "40", viewer, "--", less, doc, "--", floor_screen, doc, "0"],
                             env=dict(env, PATH=path), check=True, capture_output=True, text=True).stdout.split("\n")
        med = [statistics.median(float(v) for v in line.split()[1:]) for line in out[:3]]
        table.append(f"| {label} ({len(path.split(':')) if path else 0} directories) | {med[0]:.2f} ms | "
                     f"{med[1]:.2f} ms | {med[2]:.2f} ms | {med[0] / med[1]:.2f} |")
    lines_out += table + [""]
    print("\n".join(table) + "\n", file=sys.stderr)

    # Turn about, so a busy spell of the machine falls on both programs.
    cpu_d, cpu_l = [], []
    for _ in range(args.n):
        cpu_d.append(held_key_cpu([viewer], env, first, rb.ESC_QUIT))
        cpu_l.append(held_key_cpu([less, doc], env, first, [(b"q", 0.01)]))
    table = ["| per key | dolv | less | dolv / less |", "| --- | --- | --- | --- |",
             f"| CPU per key, Down held at 30/s | {statistics.median(cpu_d) * 1e6:.0f} us | "
             f"{statistics.median(cpu_l) * 1e6:.0f} us | {statistics.median(cpu_d) / statistics.median(cpu_l):.2f} |"]
    if not args.no_valgrind and shutil.which("valgrind"):
        d_down, d_up = key_instructions([viewer], env, first, workdir, "dolv")
        l_down, l_up = key_instructions([less, doc], env, first, workdir, "less")
        table += [f"| instructions per Down | {d_down / 1000:.1f}K | {l_down / 1000:.1f}K | {d_down / l_down:.2f} |",
                  f"| instructions per Up | {d_up / 1000:.1f}K | {l_up / 1000:.1f}K | {d_up / l_up:.2f} |"]
    lines_out += table + [""]
    print("\n".join(table) + "\n", file=sys.stderr)
    return lines_out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("-n", type=int, default=3, help="repetitions of the timed runs (default 3)")
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--out", help="also write the Markdown tables to this file")
    ap.add_argument("--texts-only", action="store_true", help="only the largest texts and the size")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    workdir = tempfile.mkdtemp(prefix="dolv-limits-")
    os.chdir(workdir)
    env = rb.environment()
    less = shutil.which("less") or sys.exit("limits_bench.py: less is not installed")
    lines_out = []

    # The benchmark document: first screen and keys, beside less.
    timer, floor_screen = os.path.join(build, "dolv_first_screen"), os.path.join(build, "dolv_floor_screen")
    if not args.texts_only:
        lines_out += document_figures(args, build, workdir, env, less, timer, floor_screen)

    # The largest texts.
    table = ["| lines (MB) | search, no hit | floor: read + memmem | ratio | copy, whole | cp + fsync | ratio |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    searches, copies = [], []
    for lines in SERIES:
        text = os.path.join(workdir, f"limits-{lines}.txt")
        write_limits_doc(text, lines)
        big = os.path.join(workdir, f"limits-{lines}")
        attach(build, text, big)
        pattern = first_pattern(text)
        size = os.path.getsize(text)
        s_t, s_f, c_t, c_f = [], [], [], []
        for _ in range(args.n):
            s_f.append(search_floor(build, big, size))
            s_t.append(search_no_hit(big, env, pattern))
            c_f.append(cp_fsync(big, workdir))
            # The copy ends before the last line's LF: the text up to the last line's end.
            c_t.append(copy_whole(big, env, pattern, workdir, size - 1))
        m = [statistics.median(v) for v in (s_t, s_f, c_t, c_f)]
        searches.append(m[0])
        copies.append(m[2])
        table.append(f"| {lines} ({size / 1e6:.0f}) | {m[0] * 1000:.1f} ms | {m[1] * 1000:.1f} ms | {m[0] / m[1]:.2f} | "
                     f"{m[2] * 1000:.0f} ms | {m[3] * 1000:.0f} ms | {m[2] / m[3]:.2f} |")
        os.unlink(text)
        os.unlink(big)
    table.append(f"| log-log slope | {slope(SERIES, searches):.2f} | | | {slope(SERIES, copies):.2f} | | |")
    lines_out += table + [""]
    print("\n".join(table) + "\n", file=sys.stderr)

    bare = rb.find_tool(build, "dolv-bare")
    lines_out += [f"size of dolv-bare: {os.path.getsize(bare):,} B; the floor program (static, stripped): "
                  f"{os.path.getsize(floor_screen):,} B", ""]
    out = "\n".join(lines_out)
    print(out)
    if args.out:
        with open(args.out, "w") as f:
            f.write(out)
    os.chdir("/")
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
