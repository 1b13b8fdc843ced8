#!/usr/bin/env python3
"""A search that ignores letter case beside the exact search, over a large
UTF-8 text.

  bench/case_bench.py [--build DIR] [-n N] [--mb MB] [--out FILE]

The text (96 MB unless --mb says otherwise, the same bytes on every machine)
is lines of words in Latin with Polish letters, Greek, Cyrillic and Japanese,
attached by dolv-attach as UTF-8. For each search text, none of which occurs
in the text in any letter case, the viewer runs in an 80 x 25
pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8): the prompt key and the
text are typed and echoed first, then the time runs from Enter until the
"not found" row is on the screen. Exact is "/", ignoring case "f". Each
figure is the median of N runs (the range in brackets), exact and ignoring
case in turn; the last column is the ratio of the medians.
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
import run_bench as rb  # noqa: E402

WORDS = {
    "latin": "kraków gdańsk łódź zażółć gęślą jaźń dzień dobry miasto rzeka Wisła Kraków GDAŃSK Łódź "
             "the quick brown fox jumps over lazy dog Straße café naïve".split(),
    "greek": "Αθήνα καλημέρα θάλασσα ΕΛΛΑΔΑ ήλιος νερό πόλη Σπάρτη λόγος ΟΔΟΣ οδός".split(),
    "cyrillic": "Москва привет река ГОРОД солнце вода книга Россия ЗДРАВСТВУЙ ёлка".split(),
    "cjk": "日本 東京 大阪 京都 こんにちは ありがとう 山 川 漢字 カタカナ".split(),
}

# Search texts that occur nowhere in any letter case, each as typed.
SEARCHES = [
    ("ASCII word", "Quixotic"),
    ("Polish word", "Źdźbłowiąz"),
    ("Greek word", "Ψυχαγωγία"),
    ("Cyrillic word", "Щекотливый"),
    ("Japanese", "鰻丼"),
]


def write_text(path, megabytes):
    """Lines of 6 to 14 words of one script or a mix, chosen by a fixed
    generator, up to the size asked for."""
    seed = 2027
    scripts = list(WORDS)
    want = megabytes * 1_000_000
    written = 0
    block = []
    with open(path, "wb") as f:
        while written < want:
            seed = (seed * 1103515245 + 12345) % 2**31
            script = scripts[seed % len(scripts)] if seed % 5 else None
            count = 6 + (seed >> 8) % 9
            words = []
            for _ in range(count):
                seed = (seed * 1103515245 + 12345) % 2**31
                pool = WORDS[script] if script else WORDS[scripts[(seed >> 4) % len(scripts)]]
                words.append(pool[(seed >> 10) % len(pool)])
            line = (" ".join(words) + "\n").encode()
            block.append(line)
            written += len(line)
            if len(block) >= 4096:
                f.write(b"".join(block))
                block = []
        f.write(b"".join(block))


def check_absent(path):
    with open(path, encoding="utf-8") as f:
        text = f.read().casefold()
    for name, word in SEARCHES:
        if word.casefold() in text:
            sys.exit(f"case_bench.py: the text holds the search text {word}")


def search_no_hit(viewer, env, first, key, word):
    s = rb.Session([viewer], env)
    s.wait_for(first, 30)
    s.send(key)
    s.settle()
    s.send(word.encode())
    s.settle()
    sent = s.send(b"\r")
    done = s.wait_for(re.compile(b"not found"), 120)
    s.finish(rb.ESC_QUIT)
    return done - sent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("-n", type=int, default=5)
    parser.add_argument("--mb", type=int, default=96)
    parser.add_argument("--out")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    workdir = tempfile.mkdtemp(prefix="dolv-case-")
    env = rb.environment()
    text = os.path.join(workdir, "utf8.txt")
    program = os.path.join(workdir, "utf8")
    write_text(text, args.mb)
    check_absent(text)
    subprocess.run([rb.find_tool(build, "dolv-attach"), "--viewer", rb.find_tool(build, "dolv-bare"), "--charset=utf-8",
                    text, "-o", program], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(text, "rb") as f:
        first = re.compile(re.escape(f.readline().split()[0]))
    size = os.path.getsize(text)

    def shown(times):
        return f"{statistics.median(times) * 1000:.1f} ms ({min(times) * 1000:.1f}-{max(times) * 1000:.1f})"

    table = [f"{size:,} bytes of UTF-8, {args.n} runs each; median (min-max)", "",
             "| search text, no hit | exact (/) | ignoring case (f) | ratio |", "| --- | --- | --- | --- |"]
    for name, word in SEARCHES:
        exact, folded = [], []
        for _ in range(args.n):
            exact.append(search_no_hit(program, env, first, b"/", word))
            folded.append(search_no_hit(program, env, first, b"f", word))
        ratio = statistics.median(folded) / statistics.median(exact)
        table.append(f"| {name}: {word} | {shown(exact)} | {shown(folded)} | {ratio:.2f} |")
        print(table[-1], file=sys.stderr)
    out = "\n".join(table) + "\n"
    print(out)
    if args.out:
        with open(args.out, "w") as f:
            f.write(out)
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
