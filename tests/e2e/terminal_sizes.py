#!/usr/bin/env python3
"""The real viewer on a pseudo-terminal of every size a terminal may report:
24 x 80, 60 x 200, 1000 rows, one past the terminal stack's maximum, one that
reports 0 x 0 (with and without LINES=2000), and a storm of resizes up to
9999 x 9999 with keys in between. Each run shows its status row, ends with
status 0 on Esc, and leaves the terminal whole: alternate screen left, the
whole screen's scroll region, the cursor shown.

    terminal_sizes.py PATH-TO-dolv-bare PATH-TO-dolv-attach
"""
import fcntl
import os
import pty
import random
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

RESTORE = [b"\x1b[r", b"\x1b[?1049l", b"\x1b[?25h", b"\x1b[?1036;1039r"]


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Viewer:
    """One run of the program with the pty as its terminal."""

    def __init__(self, program, rows, columns, lines=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "LANG": "C.UTF-8",
               "HOME": os.environ.get("HOME", "/tmp")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if lines:
            env["LINES"] = lines
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            set_size(0, rows, columns)  # before the program asks
            os.execve(program, [program], env)
        self.output = b""
        self.status = None

    def read(self, timeout):
        """Reads what comes within `timeout` seconds; False at the end."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output += data
        return True

    def wait_for(self, text, seconds=30):
        start = len(self.output)
        deadline = time.monotonic() + seconds
        while text not in self.output[start:]:
            if time.monotonic() > deadline or not self.read(0.05):
                return False
        return True

    def settle(self, quiet=0.15, seconds=30):
        """Reads until nothing has come for `quiet` seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            before = len(self.output)
            if not self.read(quiet) or len(self.output) == before:
                return

    def send(self, data):
        os.write(self.fd, data)

    def finish(self, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.read(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                while self.read(0):
                    pass
                self.status = status
                os.close(self.fd)
                return status
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return None


def leaves_whole(viewer, name):
    status = viewer.finish()
    if status is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print(f"FAIL: {name}: wait status {status}")
        return False
    tail = viewer.output[viewer.output.rfind(b"Line"):]
    missing = [part for part in RESTORE if part not in tail]
    if missing:
        print(f"FAIL: {name}: the way out lacks {missing}: {tail[-200:]!r}")
        return False
    return True


def one_size(program, name, rows, columns, lines=None):
    viewer = Viewer(program, rows, columns, lines)
    if not viewer.wait_for(b"Line"):
        viewer.finish(1)
        print(f"FAIL: {name}: no status row came")
        return False
    for key in (b"\x1b[6~", b"\x1b[B", b"\x1b[6~", b"\x1b[5~"):  # PgDn, Down, PgDn, PgUp
        viewer.send(key)
        viewer.settle()
    viewer.send(b"\x1b")
    return leaves_whole(viewer, name)


def storm(program):
    viewer = Viewer(program, 25, 80)
    if not viewer.wait_for(b"Line"):
        viewer.finish(1)
        print("FAIL: storm: no status row came")
        return False
    rng = random.Random(21)
    fixed = [(9999, 9999), (0, 0), (1, 1), (1000, 1000), (24, 80), (9999, 1), (1, 9999), (60, 200)]
    for i in range(60):
        rows, columns = fixed[i // 3 % len(fixed)] if i % 3 == 0 else (rng.randint(1, 9999), rng.randint(1, 9999))
        set_size(viewer.fd, rows, columns)  # the kernel sends SIGWINCH to the viewer
        if i % 5 == 0:
            viewer.send(rng.choice([b"\x1b[B", b"\x1b[6~", b"\x1b[5~", b"\x1b[A"]))
        viewer.read(0.01)
    set_size(viewer.fd, 25, 80)
    viewer.settle()
    viewer.send(b"\x1b")
    return leaves_whole(viewer, "storm")


def main():
    bare, attach = sys.argv[1], sys.argv[2]
    directory = tempfile.mkdtemp(prefix="dolv-sizes.")
    try:
        document = os.path.join(directory, "lines.txt")
        with open(document, "w") as f:
            for i in range(1, 3001):
                f.write(f"{i:04d}: a line of the document\n")
        program = os.path.join(directory, "lines")
        subprocess.run([attach, "--viewer", bare, document, "-o", program], check=True)
        cases = [
            ("24 x 80", 24, 80, None),
            ("60 x 200", 60, 200, None),
            ("1000 rows", 1000, 120, None),
            ("1200 x 1100, past the maximum", 1200, 1100, None),
            ("0 x 0 with LINES=2000", 0, 0, "2000"),
            ("0 x 0", 0, 0, None),
        ]
        passed = failed = 0
        for name, rows, columns, lines in cases:
            ok = one_size(program, name, rows, columns, lines)
            if ok:
                print(f"PASS: {name}")
            passed, failed = passed + ok, failed + (not ok)
        ok = storm(program)
        if ok:
            print("PASS: storm")
        passed, failed = passed + ok, failed + (not ok)
        print(f"e2e: {passed} passed, {failed} failed")
        return 0 if failed == 0 else 1
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
