#!/usr/bin/env python3
"""Writes the benchmark document: 15992 lines of word-like text ending in
CR LF, no line longer than 79 bytes, about 865 KB, the same bytes on every
run and every machine (its own generator, not Python's random module).

Line 15900 holds the one word that the search benchmarks look for, TARGET_WORD;
no other line holds it in any letter case, so a search with or without regard
to case stops on that line and nowhere before it.

Usage: bench/gen_doc.py OUTPUT
"""
import sys

LINES = 15992
LONGEST = 79
TARGET_LINE = 15900
TARGET_WORD = "Quizzaphyx"  # the generator never makes a 'q', 'x' or 'z'

# Syllables without q, x or z, so no generated word can contain TARGET_WORD.
ONSETS = ["b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "v", "w",
          "br", "ch", "cl", "dr", "gr", "pl", "sh", "st", "th", "tr", ""]
VOWELS = ["a", "e", "i", "o", "u", "ai", "ea", "ou", "y"]
CODAS = ["", "", "n", "r", "s", "t", "l", "m", "nd", "ng", "st", "ck"]
PUNCT = ["", "", "", "", "", "", ",", ".", ";"]


class Lcg:
    """64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % bound


def word(rng):
    text = "".join(ONSETS[rng.next(len(ONSETS))] + VOWELS[rng.next(len(VOWELS))] + CODAS[rng.next(len(CODAS))]
                   for _ in range(1 + rng.next(3)))
    if rng.next(8) == 0:
        text = text.capitalize()
    return text + PUNCT[rng.next(len(PUNCT))]


def filler(rng, length):
    """A made-up word of exactly `length` letters."""
    text = ""
    while len(text) < length:
        text += ONSETS[rng.next(15)] + VOWELS[rng.next(5)]
    return text[:length]


def line(rng, number):
    if number != TARGET_LINE and rng.next(13) == 0:
        return ""  # a paragraph break
    target = LONGEST if number % 1000 == 17 else 35 + rng.next(LONGEST - 35 + 1)
    words = ["See", TARGET_WORD, "here"] if number == TARGET_LINE else []
    text = " ".join(words)
    while True:
        w = word(rng)
        candidate = w if not text else text + " " + w
        if len(candidate) > target:
            break
        text = candidate
    room = target - len(text) - 1
    if room >= 2:
        text += " " + filler(rng, room)
    return text


def document():
    rng = Lcg(20261222)
    lines = [line(rng, n) for n in range(1, LINES + 1)]
    assert max(len(l) for l in lines) == LONGEST
    assert TARGET_WORD in lines[TARGET_LINE - 1]
    text = "\r\n".join(lines) + "\r\n"
    assert text.lower().count(TARGET_WORD.lower()) == 1
    return text.encode("ascii")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_doc.py OUTPUT")
    data = document()
    with open(sys.argv[1], "wb") as f:
        f.write(data)
    print(f"{sys.argv[1]}: {LINES} lines, {len(data)} bytes, '{TARGET_WORD}' on line {TARGET_LINE}")


if __name__ == "__main__":
    main()
