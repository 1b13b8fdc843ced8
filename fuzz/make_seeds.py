#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz corpora (fuzz/corpus/<target>/seed-*).

The seeds are small valid inputs plus a few near misses, so a fuzz run starts
from every path of each parser. Inputs found by fuzzing are committed beside
them under their own names; this script only rewrites the seed-* files.
Usage: fuzz/make_seeds.py [TARGET...]   (default: every target it knows)
"""
import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def mz(size):
    image = bytearray(b"x" * size)
    image[0:2] = b"MZ"
    struct.pack_into("<HH", image, 2, size % 512, (size + 511) // 512)
    return bytes(image)


def elf64(size=512, segments=((0, 400),), sections=((1, 64, 100), (8, 600, 50))):
    """ELF64 header at 0, program headers at 64, section headers behind them."""
    phoff = 64
    shoff = phoff + 56 * len(segments)
    out = bytearray(b"e" * max(size, shoff + 64 * len(sections)))
    out[0:4] = b"\x7fELF"
    out[4:7] = bytes([2, 1, 1])
    struct.pack_into("<QQ", out, 32, phoff, shoff if sections else 0)
    struct.pack_into("<HHHHH", out, 52, 64, 56, len(segments), 64, len(sections))
    for i, (off, filesz) in enumerate(segments):
        struct.pack_into("<I", out, phoff + 56 * i, 1)
        struct.pack_into("<QQ", out, phoff + 56 * i + 8, off, 0)
        struct.pack_into("<Q", out, phoff + 56 * i + 32, filesz)
    for i, (kind, off, sz) in enumerate(sections):
        struct.pack_into("<I", out, shoff + 64 * i + 4, kind)
        struct.pack_into("<QQ", out, shoff + 64 * i + 24, off, sz)
    return bytes(out)


def block(content):
    return struct.pack("<i", 4 + len(content)) + content


def glyph_content(records, trailer):
    out = bytes([len(trailer), len(records)])
    for code, rows in records:
        out += bytes([code]) + bytes(rows)
    return out + trailer


def document(lines, terminator=b"\r\n"):
    text = b""
    offsets = [1 - len(terminator)]
    for line in lines:
        text += line
        offsets.append(len(text) + 1)
        text += terminator
    field = terminator if len(terminator) == 2 else terminator + b" "
    longest = max((len(l) for l in lines), default=0)
    head = struct.pack("<hi", len(lines), longest) + field
    head += b"".join(struct.pack("<i", e) for e in offsets)
    return block(head), text


def program(image, lines, terminator=b"\r\n", glyphs=b"", logo=b""):
    doc, text = document(lines, terminator)
    return image + block(glyphs) + block(logo) + doc + text


def record_program(image, text, charset=1, tabs=8, glyphs=b"", logo=b""):
    """The second form of the document block: a 60-byte record (its last 4
    bytes the first 4 of the SHA-256 of the 56 before them), the text, up to
    3 zero bytes and the index E[0..n], each line keeping its own line end."""
    entries, i, start = [0], 0, 0
    while i < len(text):
        c = text[i:i + 1]
        if c == b"\n" or c == b"\r":
            two = c == b"\r" and text[i + 1:i + 2] == b"\n"
            i += 2 if two else 1
            entries.append(i | (0x80000000 if two else 0))
            start = i
        else:
            i += 1
    if start < len(text):
        entries.append(len(text) + 1)
    n = len(entries) - 1
    head = struct.pack("<iHHiiIBBBB", 60, 0xFFFF, 2, n, 80, len(text), charset, tabs, 0, 0) + bytes(32)
    head += hashlib.sha256(head).digest()[:4]
    before = image + block(glyphs) + block(logo) + head + text
    return before + bytes(-len(before) % 4) + b"".join(struct.pack("<I", e) for e in entries)


def flip(data, at, bits):
    return data[:at] + bytes([data[at] ^ bits]) + data[at + 1:]


LINES = [b"The quick brown fox", b"", b"jumps over the lazy dog.", b"\xb0\xb1\xb2 box \xc9\xcd\xbb"]
ROWS = list(range(16))

SEEDS = {
    "image_end": {
        "mz": mz(64),
        "mz-full-pages": mz(1024),
        "mz-one-byte-page": b"MZ\x01\x00\x02\x00" + b"x" * 600,
        "elf": elf64(),
        "elf-nobits-past-end": elf64(sections=((1, 64, 100), (8, 100000, 50))),
        "elf-no-sections": elf64(sections=()),
        "other": b"#!/bin/sh\necho hello\n",
    },
    "chain": {
        "crlf": program(mz(64), LINES),
        "lf": program(mz(64), LINES, b"\n"),
        "empty-document": program(mz(64), []),
        "glyphs-and-logo": program(mz(64), LINES, glyphs=glyph_content([(65, ROWS), (200, ROWS)], b"AB"),
                                   logo=b"\x00\x1fHello\r\n\x00\x4eWorld"),
        "elf": program(elf64(segments=((0, 512),)), LINES),
        "no-document": mz(64),
        "last-line-past-end": program(mz(64), LINES)[:-2],
        "second-form": record_program(mz(64), b"one\r\ntwo\nthree\rfour"),
        "second-form-cp1252": record_program(mz(64), b"caf\xe9\n\x81\n", charset=2, tabs=4),
        "second-form-empty": record_program(mz(64), b""),
        # A bit flipped in the record: the length (the text one byte late),
        # the charset and the hash flag, each refused.
        "second-form-length-flipped": flip(record_program(mz(64), b"one\r\ntwo\n"), 64 + 8, 1),
        "second-form-charset-flipped": flip(record_program(mz(64), b"one\r\ntwo\n"), 64 + 8 + 20, 1),
        "second-form-flag-flipped": flip(record_program(mz(64), b"one\r\ntwo\n"), 64 + 8 + 22, 1),
    },
    "logo": {
        "two-runs": b"\x00\x1fHello\r\n\x00\x4eWorld\x07\x08\x09\x0a\x0d",
        "long": b"\x00\x17" + b"*" * 2100,
        "no-colour": b"Hello",
        "ends-in-nul": b"\x00\x07a\x00",
    },
    "glyphs": {
        "two": glyph_content([(65, ROWS), (200, ROWS)], b"AB"),
        "five": glyph_content([(c, ROWS) for c in range(1, 6)], b"12345"),
        "six": glyph_content([(c, ROWS) for c in range(1, 7)], b""),
        "trailer-too-long": bytes([9, 0]) + b"abc",
    },
    "key_decoder": {
        "arrows-and-keys": b"\x1b[A\x1bOB\x1b[5~\x1b[6~\x1b[1;5D\x1b[H\x1b[F\x1bOP\x1b[15~\x1b[24~",
        "alt-and-esc": b"\x1bq\x1b1\x1b\x1b[B\x1b",
        "unknown-sequences": b"\x1b[99;99;99~x\x1bO\x7f\x1b[?1;2c",
        "mouse": b"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;1;1M\x1b[M !!\x1b[M#!!",
        "utf8-text": "Gr\u00fc\u00dfe \u2591\u2592 \u00e9".encode() + b"\xff\xc3\r\n\x7f\x08\x00",
        "focus-and-resize": b"\x1b[O\x1b[I\x1b[1;3A\x1b[3;2~",
        "terminal-strings": b"\x1b]11;rgb:0000/0000/0000\x1b\\g\x1b]0;title\x07\x1bP1$r0m\x1b\\"
        b"\x1b_Gi=1;OK\x1b\\\x1b^pm\x1b\\\xc2\x9d" b"10;?\xc2\x9c\x1bP\r\x1b]\x1b[A\x1b]11;rgb:00\x1bm\x1b]1;\x1b\x1b",
    },
    "mouse_report": {
        "sgr": b"\x180;10;5M0;10;5m2;80;25M2;80;25m64;1;1M65;1;1M32;40;12M",
        "x10": b"\x58\x00 !!\x00#!!\x00\"\x7f\x7f\x00` !",
        "short-terminal": b"\x040;1;30M0;200;300Mk0;5;5m",
        "bad": b"\x99;;M0;0;0M-1;5;5M99999999999;1;1M0;1;1\x00",
    },
    "options": {
        "defaults": b"/-MONO /PLPT1: /DOS . ***",
        "colours-and-printer": b'/COLOR=14,1,15,4 /INITT=&H1B40 /AFTERP="\\012" /P=LPT2: /T="My Title" /DATE=NONE',
        "help": b"/?",
        "bad": b"/NOSUCH (a b) 'quoted text' \"open",
        "many": b" ".join(b"/M%d" % i for i in range(25)),
        "line-and-mono": b"-MONO /1234 /MOUSE /DEBUG /43 /50 /25 @list.txt",
    },
    "control_string": {
        "hex": b"&H1B401B45",
        "decimal": b"\\027\\069 text \\300",
        "null": b"NULL",
        "odd-hex": b"&H1B4",
        "mixed": b"abc&Hzz\\12&H",
    },
    "search": {
        # charset (0 cp437, 1 utf-8, 2 cp1252, 3 latin1; +4 ignoring case), text length, text, document
        "utf8-any-case": bytes([5, 7]) + "krak\u00f3w".encode() + "KRAK\u00d3W \u212arak\u00f3w Krak\u00f3w".encode(),
        "utf8-greek": bytes([5, 8]) + "\u03bf\u03b4\u03bf\u03c2".encode() + "\u039f\u0394\u039f\u03a3 \u03bf\u03b4\u03bf\u03c3".encode() * 5,
        "utf8-exact-cjk": bytes([1, 6]) + "\u65e5\u672c".encode() + "\u6771\u4eac\u3068\u65e5\u672c".encode() * 9,
        "cp437-pairs": bytes([4, 4]) + "\u00e4\u03c3".encode() + b"\x84\xe5 \x8e\xe4 \x93\xa2 " * 12,
        "cp1252-pairs": bytes([6, 4]) + "\u0153\u00ff".encode() + b"\x9c\xff\x8c\x9f" * 20,
        "latin1-exact": bytes([3, 2]) + "\u00e9".encode() + b"caf\xe9 CAF\xc9" * 8,
        "invalid-text": bytes([5, 3]) + b"a\xffb" + b"a\xffb ab" * 10,
        "long-text": bytes([5, 31]) + ("s" * 31).encode() + "\u017f".encode() * 40,
    },
    "file_spec": {
        "relative": b"readme\n\nreadme.txt",
        "long-name": b"verylongname.text\ntxt",
        "dirs": b"a/b/../new.txt\n\na/\na/b/",
        "drive": b"d:x\\\n",
        "dots": b"c:\\..\n.ext",
        "bad": b"a+b\n",
        "old": b"old\n",
    },
}


def main(targets):
    for target in targets or sorted(SEEDS):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in SEEDS[target].items():
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
