#!/bin/sh
# Round trips through the real viewer: texts attached to dolv-bare come back
# byte for byte when the program's output is not a terminal, also after
# re-attaching to an attached program.
# Usage: attach_round_trip.sh DOLV-ATTACH DOLV-BARE WORKDIR FIRST-VERSION-PROGRAM
set -u
attach=$1 viewer=$2 work=$3 first_version=$4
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
# Texts of every kind come back as they went in.
printf 'plain ASCII\n' > ascii.txt
printf '\320\234\320\276\321\201\320\272\320\262\320\260 \316\221\316\270\316\256\316\275\316\261 \346\227\245\346\234\254 \360\237\230\200 Cafe\314\201\n' > utf8.txt
printf 'Fran\347ois in UTF-8 \303\251\n' > invalid.txt
printf 'caf\351 \223quoted\224 \200 \201\r\n' > cp1252.txt
printf '\311\315\315\315\273\r\n\272 hi \272\r\n\310\315\315\315\274\r\n' > pc.txt
printf 'all:\n\tcc -o x x.c\n' > tabs.txt
printf 'one\rtwo\rthree' > cr.txt
printf 'a\r\nb\nc\rd\r\n\n' > mixed.txt
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "line %d\n", i }' > many.txt  # an index of 400 KB, mapped
for t in ascii utf8 invalid cp1252 pc tabs cr mixed many; do
  "$attach" --viewer "$viewer" "$t.txt" -o "$t" 2> /dev/null || fail "attach $t"
  ./"$t" > "$t.out" 2> "$t.err" < /dev/null || fail "run $t: $(cat "$t.err")"
  cmp -s "$t.out" "$t.txt" || fail "round trip $t"
done

# --info and --verify: without a screen, one line each; the normal start does not hash.
./utf8 --info > info.out 2>&1 || fail "--info: status $?"
grep -qx 'Lines: 1' info.out || fail "--info lines: $(cat info.out)"
grep -qx "Bytes: $(stat -c %s utf8.txt)" info.out || fail "--info bytes: $(cat info.out)"
grep -qx 'Charset: UTF-8' info.out || fail "--info charset: $(cat info.out)"
grep -qx "SHA-256: $(sha256sum < utf8.txt | cut -c 1-64)" info.out || fail "--info hash: $(cat info.out)"
[ "$(wc -l < info.out)" = 7 ] || fail "--info: $(wc -l < info.out) lines"
out=$(./many --verify) && [ "$out" = intact ] || fail "--verify of a program with a mapped index: $out"
out=$(./utf8 --verify) || fail "--verify of an intact program: status $?"
[ "$out" = intact ] || fail "--verify of an intact program: $out"
cp utf8 changed
at=$(grep -obUa 'Cafe' changed | tail -1 | cut -d: -f1)
printf 'X' | dd of=changed bs=1 seek="$at" conv=notrunc status=none
out=$(./changed --verify)
[ $? = 1 ] || fail "--verify of a changed text: status not 1"
case $out in *"the text changed after it was attached"*) ;; *) fail "--verify of a changed text: $out" ;; esac
# An answer that cannot be written is said on standard error, and --verify's
# status then means neither "intact" nor "changed" nor "nothing recorded".
if [ -w /dev/full ]; then
  ./utf8 --info > /dev/full 2> full.err
  [ $? = 1 ] && grep -q 'No space left on device' full.err || fail "--info to a full disk: $(cat full.err)"
  ./utf8 --verify > /dev/full 2> full.err
  [ $? = 3 ] && grep -q 'No space left on device' full.err || fail "--verify to a full disk: $(cat full.err)"
fi
"$viewer" --help > help.out 2>&1
grep -q -- '--info' help.out && grep -q -- '--verify' help.out || fail "--help names --info and --verify"

# A program of the first version (code page 437, no record) of 16000 lines
# behaves as before: its text comes back, it has no hash to verify.
"$first_version" "$viewer" full.txt first || fail "first-version program"
./first > first.out 2> first.err < /dev/null && cmp -s first.out full.txt || fail "first-version round trip"
./first --verify > verify.out
[ $? = 2 ] || fail "--verify of a first-version program: status not 2"
grep -q 'no SHA-256 was recorded' verify.out || fail "--verify of a first-version program: $(cat verify.out)"
./first --info > info.out || fail "--info of a first-version program"
grep -qx 'Charset: code page 437 (a program of the first version)' info.out || fail "first-version --info: $(cat info.out)"
grep -qx 'Lines: 16000' info.out || fail "first-version --info lines: $(cat info.out)"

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
