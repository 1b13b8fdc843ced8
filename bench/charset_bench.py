#!/usr/bin/env python3
"""The cost of a text's charset: the same text attached as UTF-8 and as code
page 437, counted by callgrind as run_bench.py counts the viewer.

The text is bench/gen_doc.py's with letters outside ASCII that code page 437
holds too (every seventh word's first vowel accented, a box-drawing rule
closing every tenth line), so both programs show the same characters; one
holds the text in UTF-8 (two bytes for each of those letters), the other in
code page 437 (one byte). Each program runs in a pseudo-terminal of 80 x 25
under callgrind: a run that starts and quits (the first screen) and one that
also takes 20 Down keys; their difference over 20 is a Down's cost.

  bench/charset_bench.py [--build DIR] [--steps K]
"""
import argparse
import re
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_doc  # noqa: E402
import run_bench  # noqa: E402

ACCENTED = {"a": "\u00e1", "e": "\u00e9", "i": "\u00ed", "o": "\u00f3", "u": "\u00fc"}


def text_lines():
    lines = gen_doc.document().decode("ascii").split("\r\n")[:-1]
    out = []
    for n, line in enumerate(lines):
        words = line.split(" ")
        for k in range(0, len(words), 7):
            w = words[k]
            for i, ch in enumerate(w):
                if ch in ACCENTED:
                    words[k] = w[:i] + ACCENTED[ch] + w[i + 1:]
                    break
        line = " ".join(words)
        if n % 10 == 9 and len(line) < 70:
            line += " " + "\u2500" * 8
        out.append(line)
    return out


def callgrind(viewer, env, first, steps, workdir, name):
    out = os.path.join(workdir, f"callgrind.{name}.{steps}")
    wrapper = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", f"--log-file={out}.log"]
    program = run_bench.Program(name, [viewer], [viewer], [], [], [], run_bench.ESC_QUIT)
    s = run_bench.Session(wrapper + [viewer], env, 40.0)
    s.wait_for(first, 60)
    for _ in range(steps):
        s.step(run_bench.DOWN)
    s.finish(program.quit_keys)
    return run_bench.callgrind_total(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="build directory with dolv-bare and dolv-attach")
    ap.add_argument("--steps", type=int, default=20, help="Down keys of the second run (default 20)")
    args = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="dolv-charset-bench-")
    lines = text_lines()
    text = "\r\n".join(lines) + "\r\n"
    attach = run_bench.find_tool(args.build, "dolv-attach")
    bare = run_bench.find_tool(args.build, "dolv-bare")
    viewers = {}
    for charset, encoding in (("utf-8", "utf-8"), ("cp437", "cp437")):
        doc = os.path.join(workdir, f"text.{charset}")
        with open(doc, "wb") as f:
            f.write(text.encode(encoding))
        viewers[charset] = os.path.join(workdir, f"viewer.{charset}")
        subprocess.run([attach, "--viewer", bare, f"--charset={charset}", "--title", "Benchmark document", doc,
                        "-o", viewers[charset]], check=True, stdout=subprocess.DEVNULL)

    env = run_bench.environment()
    # The status line's position: the first screen is out. (Line 1's own
    # text is no pattern here: the writer may place the cursor after each
    # character outside ASCII.)
    first = re.compile(re.escape(b"Line     1:"))
    figures = {}
    for charset, viewer in viewers.items():
        start = callgrind(viewer, env, first, 0, workdir, charset)
        walked = callgrind(viewer, env, first, args.steps, workdir, charset)
        figures[charset] = (start, (walked - start) / args.steps)

    print(f"{len(text.encode('utf-8'))} bytes in UTF-8, {len(lines)} lines, 25 x 80, callgrind total Ir")
    print()
    print("| figure | UTF-8 | code page 437 | UTF-8 / code page 437 |")
    print("| --- | --- | --- | --- |")
    u, c = figures["utf-8"], figures["cp437"]
    print(f"| start + first screen + quit | {u[0] / 1e3:.0f}K | {c[0] / 1e3:.0f}K | {u[0] / c[0]:.2f} |")
    print(f"| a Down | {u[1] / 1e3:.1f}K | {c[1] / 1e3:.1f}K | {u[1] / c[1]:.2f} |")


if __name__ == "__main__":
    main()
