#!/bin/sh
# Round trips through the real viewer: texts attached to dolv-bare come back
# byte for byte when the program's output is not a terminal, also after
# re-attaching to an attached program.
# Usage: attach_round_trip.sh DOLV-ATTACH DOLV-BARE WORKDIR
set -u
attach=$1 viewer=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
printf 'first line\r\nsecond line\r\n\r\nlast\r\n' > crlf.txt
printf 'one\ntwo\n\nfour\n' > lf.txt
printf 'alpha\nbeta without end' > noend.txt
awk 'BEGIN { for (i = 1; i <= 16000; i++) printf "line %d\r\n", i }' > full.txt
for t in crlf lf noend full; do
  "$attach" --viewer "$viewer" "$t.txt" -o "$t" || fail "attach $t"
  ./"$t" > "$t.out" 2> "$t.err" < /dev/null || fail "run $t: $(cat "$t.err")"
  cmp -s "$t.out" "$t.txt" || fail "round trip $t"
done
# The largest text there can be, 16000 lines of 5999 bytes (96 MB), attached
# in far less memory than its size: the text streams through. An
# AddressSanitizer build maps too much to run under a limit.
line=$(printf '%5999s' '' | tr ' ' 'w')
yes "$line" | head -n 16000 > big.txt
limit=50000  # KB of address space, half the text
if ldd "$attach" 2>/dev/null | grep -q libasan; then limit=unlimited; fi
(ulimit -v "$limit" && exec "$attach" --viewer "$viewer" big.txt -o big) || fail "attach 96 MB under ulimit -v $limit"
./big > big.out < /dev/null && cmp -s big.out big.txt || fail "round trip of 96 MB"
rm -f big big.out big.txt
"$attach" --viewer crlf lf.txt -o again || fail "re-attach"
./again > again.out < /dev/null && cmp -s again.out lf.txt || fail "re-attached round trip"
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all round trips passed"
