#!/usr/bin/env python3
"""dolv beside less in a window of any size, and the wrap view's cost.

  bench/window_bench.py [--build DIR] [--size ROWSxCOLUMNS] [--steps K] [--no-valgrind] [--wrap-only] [--out FILE]

Figures (a pseudo-terminal of --size, 60 x 200 by default, TERM=xterm-256color,
LANG=C.UTF-8; dolv and less in turn):
  Down            over bench/gen_doc.py's document: bytes written per Down
                  (K keys, each read until the output pauses) and, where
                  valgrind is installed, callgrind instructions per Down (a run
                  of K Downs less a run that only starts and quits)
  wrap PgDn       over 1200 lines of 5999 bytes: bytes per PgDn and
                  instructions per PgDn in dolv's wrap view (/LWRAP) beside
                  the same without it (/-LWRAP)
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_doc  # noqa: E402
import run_bench as rb  # noqa: E402

# Enough lines that every PgDn of a run moves, also without wrap (a PgDn
# refused at the last page costs next to nothing and would flatter the view
# without wrap).
LONG_LINES, LONG_WIDTH = 1200, 5999


def write_long_doc(path):
    """Lines of words and blanks, 5999 bytes each, CR LF."""
    words = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta"]
    with open(path, "wb") as f:
        for n in range(LONG_LINES):
            line = bytearray(b"%04d:" % (n + 1))
            i = n
            while len(line) < LONG_WIDTH:
                line += words[i % len(words)] + b" "
                i += 1
            f.write(bytes(line[:LONG_WIDTH]) + b"\r\n")


def per_key(argv, env, first, key, steps, quit_keys):
    s = rb.Session(argv, env)
    s.wait_for(first, 30)
    sizes = [s.step(key)[0] for _ in range(steps)]
    s.finish(quit_keys)
    return statistics.mean(sizes)


def instructions_per_key(argv, env, first, key, steps, quit_keys, workdir, tag):
    def run(count, name):
        out = os.path.join(workdir, f"callgrind.{tag}.{name}")
        s = rb.Session(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", f"--log-file={out}.log"]
                       + argv, env, 40.0)
        s.wait_for(first, 60)
        for _ in range(count):
            s.send(key)
            s.settle(0.02)
        s.finish(quit_keys, 60)
        return rb.callgrind_total(out)
    return (run(steps, "keys") - run(0, "start")) / steps


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--less", default="less")
    ap.add_argument("--size", default="60x200", help="ROWSxCOLUMNS (default 60x200)")
    ap.add_argument("--steps", type=int, default=20)
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--out")
    ap.add_argument("--wrap-only", dest="only_wrap", action="store_true", help="only the wrap view's figures")
    args = ap.parse_args()
    rb.ROWS, rb.COLUMNS = (int(v) for v in args.size.split("x"))

    workdir = tempfile.mkdtemp(prefix="dolv-window-bench-")
    attach = rb.find_tool(args.build, "dolv-attach")
    bare = rb.find_tool(args.build, "dolv-bare")
    text = gen_doc.document()
    doc = os.path.join(workdir, "bench.txt")
    with open(doc, "wb") as f:
        f.write(text)
    viewer = os.path.join(workdir, "bench-viewer")
    subprocess.run([attach, "--viewer", bare, doc, "-o", viewer], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    long_doc = os.path.join(workdir, "long.txt")
    write_long_doc(long_doc)
    long_viewer = os.path.join(workdir, "long-viewer")
    subprocess.run([attach, "--viewer", bare, long_doc, "-o", long_viewer], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    less = shutil.which(args.less) or sys.exit("window_bench.py: less is not installed")
    env = rb.environment()
    first = re.compile(re.escape(text.split(b"\r\n")[0][:20]))
    long_first = re.compile(b"0001:alpha")
    less_quit = [(b"q", 0.01)]
    valgrind = not args.no_valgrind and shutil.which("valgrind")

    table = [f"{rb.ROWS} x {rb.COLUMNS}, TERM=xterm-256color, {args.steps} keys a figure", "",
             "| figure | dolv | beside | ratio |", "| --- | --- | --- | --- |"]
    if not args.only_wrap:
        d = per_key([viewer], env, first, rb.DOWN, args.steps, rb.ESC_QUIT)
        l_ = per_key([less, doc], env, first, rb.DOWN, args.steps, less_quit)
        table.append(f"| bytes per Down (beside: less) | {d:.0f} B | {l_:.0f} B | {d / l_:.2f} |")
    if valgrind and not args.only_wrap:
        d = instructions_per_key([viewer], env, first, rb.DOWN, args.steps, rb.ESC_QUIT, workdir, "dolv")
        l_ = instructions_per_key([less, doc], env, first, rb.DOWN, args.steps, less_quit, workdir, "less")
        table.append(f"| instructions per Down (beside: less) | {d / 1000:.1f}K | {l_ / 1000:.1f}K | {d / l_:.2f} |")
    wrapped, plain = [long_viewer, "/LWRAP"], [long_viewer, "/-LWRAP"]
    try:
        w = per_key(wrapped, env, long_first, rb.PGDN, args.steps, rb.ESC_QUIT)
        p = per_key(plain, env, long_first, rb.PGDN, args.steps, rb.ESC_QUIT)
        table.append(f"| bytes per PgDn, 5999-byte lines, wrapped (beside: not) | {w:.0f} B | {p:.0f} B | "
                     f"{w / p:.2f} |")
        if valgrind:
            w = instructions_per_key(wrapped, env, long_first, rb.PGDN, args.steps, rb.ESC_QUIT, workdir, "wrap")
            p = instructions_per_key(plain, env, long_first, rb.PGDN, args.steps, rb.ESC_QUIT, workdir, "plain")
            table.append(f"| instructions per PgDn, 5999-byte lines, wrapped (beside: not) | {w / 1000:.1f}K | "
                         f"{p / 1000:.1f}K | {w / p:.2f} |")
    except (TimeoutError, RuntimeError) as e:
        print(f"window_bench.py: the wrap figures: {e}", file=sys.stderr)
    out = "\n".join(table) + "\n"
    print(out)
    if args.out:
        with open(args.out, "w") as f:
            f.write(out)
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
