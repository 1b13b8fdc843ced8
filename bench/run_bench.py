#!/usr/bin/env python3
"""dolv beside less on the same document, in the same run.

Both programs run in a pseudo-terminal of 80 x 25 with TERM=xterm-256color
and LANG=C.UTF-8, interleaved (dolv, less, less, dolv, ...), so a busy
machine slows both alike. The document is bench/gen_doc.py's (15992 lines,
CR LF, about 865 KB), attached to dolv-bare with dolv-attach; less reads the
same text file. For each figure the table gives the median and the range of
the repetitions and the ratio of the medians, dolv / less.

  bench/run_bench.py [--build DIR] [-n N] [--steps K] [--no-valgrind] [--out FILE]

Figures:
  first screen    spawn until the first screen is out: line 1's text is in
                  the output and the output then pauses (the time of its last
                  byte), and the bytes of that screen
  search          from the first screen (the top of the document), a forward
                  search for the word on line 15900: the prompt key and the
                  word are typed and echoed, then the time runs from Enter
                  until that line is on the screen and the output pauses;
                  exact ("/" in both) and ignoring case (dolv "f", less -I
                  "/"), the word then typed in another letter case
  Down, PgDn      bytes written and time per key, each key sent alone and the
                  output read until it pauses
  peak memory     VmHWM of /proc/PID/status after the search, before quitting
  CPU             user + system time of the run that starts, searches and
                  quits (wait4 rusage)
  idle CPU        user + system ticks spent in 2 seconds without input
  instructions    where valgrind is installed: callgrind's total Ir of a run
                  that starts and quits, of runs that start, search and quit,
                  and of runs that type the same prompt and word and then
                  leave the prompt (Esc in dolv, Backspace past the start in
                  less); a search run less its typed run is the search itself
                  (with the redraw of the hit), and that over the bytes up to
                  line 15900 its cost per byte
Quitting: dolv by Esc, sent 40 ms after the last key (longer than its escape
delay), less by q.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_doc  # noqa: E402

ROWS, COLUMNS = 25, 80
QUIET = 0.08  # output pause that ends a screen update, seconds
DOWN, PGDN = b"\x1bOB", b"\x1b[6~"  # what xterm sends in keypad (application) mode
# Quits the viewer: Esc, and a pause after it (an Esc is the key only when
# nothing follows it soon).
ESC_QUIT = [(b"\x1b", 0.04), (b"", 0.04)]


class Session:
    """One program in its own pseudo-terminal, its output read with times."""

    def __init__(self, argv, env, slow=1.0):
        self.slow = slow
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.start = time.perf_counter()
        self.output = bytearray()
        self.last_byte = self.start
        self.status = None
        self.rusage = None

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # EIO: the program ended and the pty closed
            chunk = b""
        if not chunk:
            raise EOFError
        self.output += chunk
        self.last_byte = time.perf_counter()
        return True

    def wait_for(self, pattern, timeout=20.0):
        """Reads until `pattern` (a compiled bytes regex) matches output that
        came after this call, then until the output pauses. Returns the time
        of the last byte."""
        begin = len(self.output)
        deadline = time.perf_counter() + timeout * self.slow
        while not pattern.search(self.output, begin):
            if time.perf_counter() > deadline:
                raise TimeoutError(f"{pattern.pattern!r} did not appear; output ends "
                                   f"{bytes(self.output[-300:])!r}")
            self._read(0.5)
        self.settle()
        return self.last_byte

    def settle(self, quiet=QUIET):
        while self._read(quiet * self.slow):
            pass

    def send(self, data):
        os.write(self.fd, data)
        return time.perf_counter()

    def step(self, key):
        """Sends one key, reads until the output pauses: (bytes, seconds)."""
        before = len(self.output)
        sent = self.send(key)
        self.last_byte = sent
        self.settle()
        return len(self.output) - before, self.last_byte - sent

    def proc(self, name):
        with open(f"/proc/{self.pid}/{name}") as f:
            return f.read()

    def vm_hwm_kb(self):
        return int(re.search(r"VmHWM:\s+(\d+)", self.proc("status")).group(1))

    def cpu_ticks(self):
        fields = self.proc("stat").rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def finish(self, quit_keys, timeout=10.0):
        for key, pause in quit_keys:
            time.sleep(pause)
            try:
                self.send(key)
            except OSError:
                break
        deadline = time.perf_counter() + timeout * self.slow
        while True:
            try:
                self._read(0.1)
            except EOFError:
                pass
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, rusage
                break
            if time.perf_counter() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                _, self.status, self.rusage = os.wait4(self.pid, 0)
                raise TimeoutError("the program did not quit")
        os.close(self.fd)
        return self.rusage.ru_utime + self.rusage.ru_stime


class Program:
    def __init__(self, name, argv, argv_ci, search_keys, search_keys_ci, cancel_keys, quit_keys):
        self.name, self.argv, self.argv_ci = name, argv, argv_ci
        self.search_keys, self.search_keys_ci, self.quit_keys = search_keys, search_keys_ci, quit_keys
        self.cancel_keys = cancel_keys  # (key, pause before it): leave the prompt without searching


def environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LESS", "DOLV", "LC_"))}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", COLUMNS=str(COLUMNS), LINES=str(ROWS))
    env.pop("ZQ", None)  # dolv's init-file name
    return env


def screen_patterns(lines):
    """A pattern for line 1 (the first screen) and one for line 15900 seen on
    the screen: the text behind the word, since the word itself is echoed as
    it is typed and may be drawn in other colours."""
    first = re.escape(lines[0][:20].encode())
    hit_line = lines[gen_doc.TARGET_LINE - 1]
    tail = hit_line[hit_line.index(gen_doc.TARGET_WORD) + len(gen_doc.TARGET_WORD):].strip()
    return re.compile(first), re.compile(re.escape(tail[:18].encode()))


def run_session(program, env, patterns, search=None, steps=0, idle=False, slow=1.0, wrapper=(), cancel=False):
    """One run: spawn, first screen, optionally a search or key steps, quit.
    With `cancel`, the search's prompt and word are typed and then the prompt
    is left without searching: the same work less the search itself."""
    first_pattern, hit_pattern = patterns
    argv = list(wrapper) + (program.argv_ci if search == "ci" else program.argv)
    s = Session(argv, env, slow)
    result = {}
    result["first_s"] = s.wait_for(first_pattern, 30) - s.start
    result["first_bytes"] = len(s.output)
    if search:
        # The prompt key and the word go first, each left to be echoed; the
        # time runs from Enter, so both programs are timed from the same key.
        *typed, enter = program.search_keys_ci if search == "ci" else program.search_keys
        for chunk in typed:
            s.send(chunk)
            s.settle()
        if cancel:
            for key, pause in program.cancel_keys:
                time.sleep(pause)
                s.send(key)
                s.settle()
        else:
            sent = s.send(enter)
            result["search_s"] = s.wait_for(hit_pattern, 60) - sent
            result["hwm_kb"] = s.vm_hwm_kb()
    downs, pgdns = [], []
    for _ in range(steps):
        downs.append(s.step(DOWN))
    for _ in range(steps):
        pgdns.append(s.step(PGDN))
    if steps:
        result["down_bytes"] = statistics.mean(b for b, _ in downs)
        result["down_s"] = statistics.mean(t for _, t in downs)
        result["pgdn_bytes"] = statistics.mean(b for b, _ in pgdns)
        result["pgdn_s"] = statistics.mean(t for _, t in pgdns)
    if idle:
        before = s.cpu_ticks()
        time.sleep(2.0)
        result["idle_ticks"] = s.cpu_ticks() - before
    result["cpu_s"] = s.finish(program.quit_keys)
    if not os.WIFEXITED(s.status):
        raise RuntimeError(f"{program.name} ended by signal {os.WTERMSIG(s.status)}")
    return result


def callgrind_ir(program, env, patterns, search, workdir, cancel=False):
    out = os.path.join(workdir, f"callgrind.{program.name}.{search or 'start'}{'.typed' if cancel else ''}")
    wrapper = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
               f"--log-file={out}.log"]
    run_session(program, env, patterns, search=search, slow=40.0, wrapper=wrapper, cancel=cancel)
    return callgrind_total(out)


def callgrind_total(out):
    """The instructions counted in the callgrind output file `out`."""
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError(f"no totals in {out}")


def find_tool(build, name):
    for path in (os.path.join(build, name), os.path.join(build, "tools", name)):
        if os.access(path, os.X_OK):
            return path
    sys.exit(f"run_bench.py: {name} not found in {build} (build it first)")


def fmt_value(values, unit):
    if not values:
        return "-"
    med, lo, hi = statistics.median(values), min(values), max(values)
    scale = {"ms": 1000.0, "us": 1e6, "KB": 1.0, "B": 1.0, "ticks": 1.0, "Ir": 1e-6}[unit]
    shown = {"Ir": "M"}.get(unit, " " + unit)
    def one(v):
        v *= scale
        return f"{v:.0f}" if abs(v) >= 100 or unit in ("B", "KB", "ticks") else f"{v:.2f}"
    if len(values) == 1 or lo == hi:
        return f"{one(med)}{shown}"
    return f"{one(med)}{shown} ({one(lo)}-{one(hi)})"


def ratio(a, b):
    if not a or not b:
        return "-"
    ma, mb = statistics.median(a), statistics.median(b)
    if mb == 0:
        return "-" if ma == 0 else "inf"
    r = ma / mb
    return f"{r:.2f}" if r >= 0.1 else f"{r:.4f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="build directory with dolv-bare and dolv-attach")
    ap.add_argument("--less", default="less")
    ap.add_argument("-n", type=int, default=5, help="repetitions (default 5)")
    ap.add_argument("--steps", type=int, default=20, help="Down and PgDn keys per run (default 20)")
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--out", help="also write the Markdown table to this file")
    args = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="dolv-bench-")
    text = gen_doc.document()
    lines = text.decode("ascii").split("\r\n")[:-1]
    doc = os.path.join(workdir, "bench.txt")
    with open(doc, "wb") as f:
        f.write(text)
    viewer = os.path.join(workdir, "bench-viewer")
    subprocess.run([find_tool(args.build, "dolv-attach"), "--viewer", find_tool(args.build, "dolv-bare"),
                    "--title", "Benchmark document", doc, "-o", viewer], check=True, stdout=subprocess.DEVNULL)

    word = gen_doc.TARGET_WORD.encode()
    other_case = word.swapcase()
    less_bin = shutil.which(args.less) or sys.exit("run_bench.py: less is not installed")
    programs = [
        Program("dolv", [viewer], [viewer], [b"/", word, b"\r"], [b"f", other_case, b"\r"],
                [(b"\x1b", 0.04)], ESC_QUIT),
        # less leaves its prompt when Backspace erases past its start.
        Program("less", [less_bin, doc], [less_bin, "-I", doc], [b"/", word, b"\r"],
                [b"/", other_case, b"\r"], [(b"\x08", 0) for _ in range(len(word) + 1)], [(b"q", 0.01)]),
    ]
    env = environment()
    patterns = screen_patterns(lines)

    results = {p.name: {} for p in programs}
    def add(name, result):
        for key, value in result.items():
            results[name].setdefault(key, []).append(value)

    for rep in range(args.n):
        order = programs if rep % 2 == 0 else programs[::-1]
        for p in order:
            exact = run_session(p, env, patterns, search="exact")
            add(p.name, {"first_s": exact["first_s"], "first_bytes": exact["first_bytes"],
                         "search_s": exact["search_s"], "hwm_kb": exact["hwm_kb"], "cpu_s": exact["cpu_s"]})
        for p in order:
            ci = run_session(p, env, patterns, search="ci")
            add(p.name, {"search_ci_s": ci["search_s"]})
        for p in order:
            add(p.name, {k: v for k, v in run_session(p, env, patterns, steps=args.steps, idle=True).items()
                         if k not in ("first_s", "first_bytes", "cpu_s")})
        print(f"repetition {rep + 1}/{args.n} done", file=sys.stderr)

    # The first screen timed finely, when the build has the timer: the
    # programs in turn, many runs, without this script's own fork in the time.
    timer = os.path.join(args.build, "dolv_first_screen")
    if os.access(timer, os.X_OK):
        out = subprocess.run([timer, "--all", str(max(40, 4 * args.n)), viewer, "--", less_bin, doc], env=env,
                             check=True, capture_output=True, text=True).stdout.split("\n")
        for p, line in zip(programs, out):
            results[p.name]["first_fine_s"] = [float(v) / 1000 for v in line.split()[1:]]

    valgrind = not args.no_valgrind and shutil.which("valgrind")
    if valgrind:
        for p in programs:
            for search in (None, "exact", "ci"):
                add(p.name, {f"ir_{search or 'start'}": callgrind_ir(p, env, patterns, search, workdir)})
            for search in ("exact", "ci"):
                add(p.name, {f"ir_typed_{search}": callgrind_ir(p, env, patterns, search, workdir, cancel=True)})
            searched = len(b"\r\n".join(l.encode() for l in lines[:gen_doc.TARGET_LINE]))
            for search in ("exact", "ci"):
                r = results[p.name]
                add(p.name, {f"irs_{search}": r[f"ir_{search}"][0] - r[f"ir_typed_{search}"][0]})
                add(p.name, {f"irb_{search}": (r[f"ir_{search}"][0] - r[f"ir_typed_{search}"][0]) / searched})

    rows = [
        ("spawn to first screen", "first_s", "ms"),
        ("spawn to first screen, finely (dolv_first_screen)", "first_fine_s", "ms"),
        ("bytes of the first screen", "first_bytes", "B"),
        ("search to line 15900, exact", "search_s", "ms"),
        ("search to line 15900, ignoring case", "search_ci_s", "ms"),
        ("bytes per Down", "down_bytes", "B"),
        ("time per Down", "down_s", "ms"),
        ("bytes per PgDn", "pgdn_bytes", "B"),
        ("time per PgDn", "pgdn_s", "ms"),
        ("peak memory (VmHWM)", "hwm_kb", "KB"),
        ("CPU time, start + search + quit", "cpu_s", "ms"),
        ("CPU ticks in 2 s idle", "idle_ticks", "ticks"),
    ]
    if valgrind:
        rows += [
            ("instructions, start + quit", "ir_start", "Ir"),
            ("instructions, start + exact search + quit", "ir_exact", "Ir"),
            ("instructions, start + search ignoring case + quit", "ir_ci", "Ir"),
            ("instructions of the search itself, exact", "irs_exact", "Ir"),
            ("instructions of the search itself, ignoring case", "irs_ci", "Ir"),
            ("search instructions per byte, exact", "irb_exact", "B"),
            ("search instructions per byte, ignoring case", "irb_ci", "B"),
        ]
    d, l = results["dolv"], results["less"]
    table = [f"{len(text)} bytes, {len(lines)} lines, {ROWS} x {COLUMNS}, TERM=xterm-256color, "
             f"{args.n} repetitions, {args.steps} keys per step figure; median (min-max)", "",
             "| figure | dolv | less | dolv / less |", "| --- | --- | --- | --- |"]
    for label, key, unit in rows:
        shown_unit = "" if key.startswith("irb") else unit
        dv, lv = d.get(key, []), l.get(key, [])
        if key.startswith("irb"):
            cell = lambda v: f"{statistics.median(v):.1f}" if v else "-"  # noqa: E731
            table.append(f"| {label} | {cell(dv)} | {cell(lv)} | {ratio(dv, lv)} |")
        else:
            table.append(f"| {label} | {fmt_value(dv, shown_unit)} | {fmt_value(lv, shown_unit)} | {ratio(dv, lv)} |")
    out = "\n".join(table) + "\n"
    print(out)
    if args.out:
        with open(args.out, "w") as f:
            f.write(out)
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
