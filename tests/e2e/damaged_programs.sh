#!/bin/bash
# Damaged copies of the real viewer: usage damaged_programs.sh DOLV DOLV-BARE.
# The attached part of DOLV starts where DOLV-BARE ends; its block lengths,
# document header and line index are read from the file. Each copy is cut
# short or has one byte changed and runs with standard output a file (and a
# few in a pseudo-terminal) under `timeout 2`. Every run must end with status 0
# and nothing on standard error, or status 1 and exactly one line on standard
# error starting "dolv: "; a signal, a time-out or a sanitizer report fails.
set -u

dolv=$1
bare=$2
if [ ! -x "$dolv" ] || [ ! -f "$bare" ]; then
  echo "usage: $0 DOLV DOLV-BARE"
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dolv-damaged.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Sanitizer reports get their own statuses, so they can never pass as a refusal.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=98"
export LANG=C

m=$(stat -c %s "$bare")
size=$(stat -c %s "$dolv")
u32() { od -A n -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
u16() { od -A n -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
byte() { od -A n -t x1 -j "$2" -N 1 "$1" | tr -d ' '; }
# shellcheck disable=SC2059 # the format is the byte itself, two hex digits
setbyte() { printf "\\x$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

b2=$((m + $(u32 "$dolv" "$m")))
b3=$((b2 + $(u32 "$dolv" "$b2")))
# The second form of block 3 (FF FF where the first form's line count is)
# is a 60-byte record of the text's length (and its own check), with the line index
# behind the text; the first form's header of 12 bytes has the index in it.
if [ "$(u16 "$dolv" $((b3 + 4)))" = 65535 ]; then
  lines=$(u32 "$dolv" $((b3 + 8))) head=60
  text=$((b3 + 60))
  index=$(((text + $(u32 "$dolv" $((b3 + 16))) + 3) / 4 * 4))
else
  lines=$(u16 "$dolv" $((b3 + 4))) head=12
  text=$((b3 + 12 + 4 * (lines + 1)))
  index=$((b3 + 12))
fi
if [ "$m" -ge "$size" ] || [ "$text" -gt "$size" ]; then
  echo "FAIL: $dolv does not hold a document behind $bare (image end $m, size $size)"
  exit 1
fi
echo "image end $m, blocks at $b2 and $b3, $lines lines, text from $text to $size"

if ! timeout 2 "$dolv" < /dev/null > "$work/whole.txt" 2> "$work/err" || [ -s "$work/err" ]; then
  echo "FAIL: the undamaged viewer does not write its document"
  exit 1
fi

runs=0
failed=0
# check NAME STATUS: the outcome of the last run, its output in $work/out and $work/err.
check() {
  local name=$1 rc=$2 why=""
  runs=$((runs + 1))
  if [ "$rc" -eq 0 ]; then
    [ -s "$work/err" ] && why="status 0 with standard error: $(head -c 200 "$work/err")"
  elif [ "$rc" -eq 1 ]; then
    local count
    count=$(wc -l < "$work/err")
    if [ "$count" -ne 1 ] || [ "$(tail -c 1 "$work/err" | od -A n -t x1 | tr -d ' ')" != "0a" ]; then
      why="status 1 with $count lines on standard error: $(head -c 300 "$work/err")"
    elif ! grep -q '^dolv: ' "$work/err"; then
      why="status 1 with an error line not starting 'dolv: ': $(cat "$work/err")"
    fi
  elif [ "$rc" -eq 124 ]; then
    why="still running after 2 seconds"
  elif [ "$rc" -gt 128 ]; then
    why="killed by signal $((rc - 128)): $(head -c 300 "$work/err")"
  else
    why="status $rc: $(head -c 500 "$work/err")"
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    echo "FAIL: $name: $why"
  fi
}

run() { timeout 2 "$work/v" < /dev/null > "$work/out" 2> "$work/err"; }

# Truncations: every length over the block headers, then lengths spread over
# the index and the text, and the last few bytes. Only the last line's line
# end may be missing (the size of a text without a final line end): then the
# output is the text that is left; any shorter cut is refused.
cp "$dolv" "$work/v"
chmod +x "$work/v"
if [ "$head" = 60 ]; then
  held=$size  # the index ends the file: no cut is whole
else
  last_entry=$(u32 "$dolv" $((b3 + 12 + 4 * lines)))
  held=$((text + last_entry - 1))
fi
cuts=()
for ((n = m; n <= m + 24; n++)); do cuts+=("$n"); done
for ((k = 1; k <= 100; k++)); do cuts+=($((m + 24 + (text + 64 - m - 24) * k / 100))); done
for ((k = 1; k <= 40; k++)); do cuts+=($((text + 64 + (size - text - 65) * k / 40))); done
for ((n = size - 3; n < size; n++)); do cuts+=("$n"); done
# Longest first, so one copy is cut shorter and shorter.
mapfile -t cuts < <(printf '%s\n' "${cuts[@]}" | sort -rnu)
for n in "${cuts[@]}"; do
  [ "$n" -lt "$size" ] || continue
  truncate -s "$n" "$work/v"
  run
  rc=$?
  check "cut to $n bytes" "$rc"
  if [ "$rc" -ne 0 ] && [ "$n" -ge "$held" ]; then
    failed=$((failed + 1))
    echo "FAIL: cut to $n bytes (the last line is whole up to $held) was refused: $(head -c 300 "$work/err")"
  elif [ "$rc" -eq 0 ]; then
    if [ "$n" -lt "$held" ]; then
      failed=$((failed + 1))
      echo "FAIL: cut to $n bytes (the text needs $held) was accepted"
    elif ! cmp -s "$work/out" <(head -c $((n - text)) "$work/whole.txt"); then
      failed=$((failed + 1))
      echo "FAIL: cut to $n bytes: the output is not the first $((n - text)) bytes of the document"
    fi
  fi
done

# Single bytes: every byte of the three block lengths, the line count, the
# longest line, the terminator and some index entries, set to 00, FF, 7F, 80.
cp "$dolv" "$work/v"
chmod +x "$work/v"
offsets=()
for ((k = 0; k < 4; k++)); do offsets+=($((m + k)) $((b2 + k)) $((b3 + k)) $((b3 + 6 + k))); done
offsets+=($((b3 + 4)) $((b3 + 5)) $((b3 + 10)) $((b3 + 11)))
if [ "$head" = 60 ]; then
  for ((k = 6; k < 60; k++)); do offsets+=($((b3 + k))); done
fi
for entry in 0 1 2 3 $((lines / 2)) $((lines - 1)) "$lines"; do
  for ((k = 0; k < 4; k++)); do offsets+=($((index + 4 * entry + k))); done
done
for at in "${offsets[@]}"; do
  original=$(byte "$dolv" "$at")
  for value in 00 ff 7f 80; do
    [ "$value" = "$original" ] && continue
    setbyte "$work/v" "$at" "$value"
    run
    check "byte $at set to $value (was $original)" $?
    setbyte "$work/v" "$at" "$original"
  done
done

# A few refusals with a terminal: the message still comes out as one line and
# the status is 1.
if command -v script > /dev/null 2>&1; then
  # The top bytes of the block lengths (a block past the end of the file) and
  # of the line count (a negative count).
  for at in $((m + 3)) $((b2 + 3)) $((b3 + 3)) $((b3 + 5)); do
    original=$(byte "$dolv" "$at")
    setbyte "$work/v" "$at" 80
    TERM=xterm timeout 5 script -qec "$work/v" /dev/null < /dev/null > "$work/tty" 2>&1
    rc=$?
    runs=$((runs + 1))
    messages=$(tr -d '\r' < "$work/tty" | grep -c '^dolv: ')
    if [ "$rc" -ne 1 ] || [ "$messages" -ne 1 ]; then
      failed=$((failed + 1))
      echo "FAIL: in a terminal, byte $at changed: status $rc, $messages message lines: $(head -c 300 "$work/tty")"
    fi
    setbyte "$work/v" "$at" "$original"
  done
fi

echo "$runs runs, $failed failed"
[ "$failed" -eq 0 ]
