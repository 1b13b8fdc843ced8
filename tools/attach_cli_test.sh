#!/bin/sh
# dolv-attach end to end: attaches texts to the test viewer, runs the result
# and compares; checks the refusals, the patched fields, re-attaching and the
# atomic output. Usage: attach_cli_test.sh DOLV-ATTACH VIEWER WORKDIR
set -u
attach=$1 viewer=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
check() {  # check NAME CONDITION...
  name=$1; shift
  if "$@"; then :; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
expect_status() {  # expect_status WANT NAME COMMAND...
  want=$1 name=$2; shift 2
  "$@" >out.txt 2>err.txt
  got=$?
  check "$name: status $got, want $want" [ "$got" = "$want" ]
}
err_is() { check "$1: stderr [$(cat err.txt)]" [ "$(cat err.txt)" = "$2" ]; }

# Round trips, byte for byte: CR LF, LF, no final line end, empty.
printf 'first line\r\nsecond line\r\n\r\nlast\r\n' > crlf.txt
printf 'one\ntwo\n\nfour\n' > lf.txt
printf 'alpha\nbeta without end' > noend.txt
: > empty.txt
for t in crlf lf noend empty; do
  expect_status 0 "attach $t" "$attach" --viewer "$viewer" "$t.txt" -o "$t"
  ./"$t" > "$t.out"
  check "round trip $t" cmp -s "$t.out" "$t.txt"
done
./noend --info > info.txt
check "last line without end shows whole" grep -qx 'last=\[beta without end\]' info.txt
check "LF terminator" grep -qx 'lines=2 longest=16 terminator=1' info.txt

# Texts prepared for the viewer: NAME, the text, the text the program gives
# back, the notes on stderr (grep patterns, one per kind of change).
prepared() {  # prepared NAME TEXT-PRINTF WANT-PRINTF NOTES-COUNT [ATTACH-OPTION...]
  p_name=$1 p_notes=$4
  printf "$2" > "p-$p_name.txt"
  printf "$3" > "p-$p_name.want"
  shift 4
  expect_status 0 "prepare $p_name" "$attach" --viewer "$viewer" "$@" "p-$p_name.txt" -o "p-$p_name"
  check "prepare $p_name: $(wc -l < err.txt) notes, want $p_notes [$(cat err.txt)]" [ "$(wc -l < err.txt)" = "$p_notes" ]
  ./"p-$p_name" > "p-$p_name.out"
  check "prepare $p_name: text" cmp -s "p-$p_name.out" "p-$p_name.want"
}
prepared utf8-in-cp437 'Caf\303\251 \342\224\200 \316\261\n' 'Caf\202 \304 \340\n' 1
prepared utf8-lacking 'a\342\200\224b \342\202\254 \346\227\245\n' 'a-b EUR ?\n' 2
prepared latin1 'caf\351\n' 'caf\351\n' 0
prepared tabs 'a\tb\n' 'a       b\n' 1
prepared tabs-4 'a\tb\n' 'a   b\n' 1 --tabs=4
prepared tabs-kept 'a\tb\n' 'a\tb\n' 0 --tabs 0
prepared cr-only 'one\rtwo\r' 'one\rtwo\r' 0
prepared mixed 'a\r\nb\nc\n' 'a\nb\nc\n' 1
prepared raw 'Caf\303\251\ta\r\nb\n\rc' 'Caf\303\251\ta\r\nb\n\rc' 0 --raw
./p-cr-only --info > info.txt
check "CR-only text read as lines" grep -qx 'lines=2 longest=3 terminator=1' info.txt
./p-mixed --info > info.txt
check "mixed line ends: no lines merge" grep -qx 'lines=3 longest=1 terminator=1' info.txt
"$attach" --viewer "$viewer" p-utf8-lacking.txt -o x 2> err.txt
check "note names how many and the first line" grep -qx 'dolv-attach: p-utf8-lacking.txt: 1 character that code page 437 lacks written as "?" (the first on line 1)' err.txt
cat lf.txt | "$attach" --viewer "$viewer" - -o piped
./piped > piped.out
check "text from a pipe" cmp -s piped.out lf.txt
"$attach" --viewer "$viewer" --title "$(printf 'Caf\303\251')" lf.txt -o t437
./t437 --info > info.txt
check "UTF-8 title in code page 437" grep -q "^title=\[$(printf 'Caf\202') " info.txt

# The output may not be a file that is read: refused before anything is written.
cp lf.txt same.txt
expect_status 1 "output is the text" "$attach" --viewer "$viewer" same.txt -o same.txt
err_is "output is the text" "dolv-attach: same.txt: the output is same.txt itself; name another output"
check "the text is kept" cmp -s same.txt lf.txt
ln -sf same.txt link.txt
expect_status 1 "output is a link to the text" "$attach" --viewer "$viewer" link.txt -o same.txt
check "the text is kept (link)" cmp -s same.txt lf.txt
printf '\\c1Fhi\n' > samelogo.txt
expect_status 1 "output is the logo" "$attach" --viewer "$viewer" --logo samelogo.txt lf.txt -o samelogo.txt
check "the logo is kept" grep -q hi samelogo.txt

# The date as the status line shows one, or refused.
expect_status 1 "ISO date" "$attach" --viewer "$viewer" --date 2024-12-25 lf.txt -o x
err_is "ISO date" "dolv-attach: --date: '2024-12-25' is not a date as the status line shows one: MM/DD/YY or MM/DD/YY HH:MM"
expect_status 0 "date without time" "$attach" --viewer "$viewer" --date 12/25/24 lf.txt -o x
expect_status 0 "no date" "$attach" --viewer "$viewer" --date '' lf.txt -o x
expect_status 2 "bad tabs" "$attach" --viewer "$viewer" --tabs=x lf.txt -o x
err_is "bad tabs" "dolv-attach: --tabs: 'x' is not a number from 0 to 100
Try 'dolv-attach --help' for more information."

# A closing colour setting to 00 is left out, so the viewer accepts the logo.
printf '\\c1FWelcome\\c00\n' > logo00.txt
expect_status 0 "logo ending in \\c00" "$attach" --viewer "$viewer" --logo logo00.txt lf.txt -o logo00
./logo00 --info > info.txt
check "logo ending in \\c00 accepted" grep -qx 'logo runs=1 problem=0' info.txt

# Run bits: 0755 less the umask.
(umask 027; "$attach" --viewer "$viewer" lf.txt -o masked)
check "mode 0750 under umask 027" [ "$(stat -c %a masked)" = 750 ]
check "mode 0755" [ "$(stat -c %a lf)" = 755 ]

# The fields as the program sees them.
expect_status 0 "fields" "$attach" --viewer "$viewer" --title 'Notes on DOLV' --date '12/22/26 14:30' \
  --name NOTES --options '/MONO .' crlf.txt -o notes
./notes --info > info.txt
check "name" grep -qx 'name=\[NOTES   \]' info.txt
check "title" grep -qx 'title=\[Notes on DOLV                 \]' info.txt
check "date" grep -qx 'date=\[12/22/26 14:30\]' info.txt
check "options" grep -qx 'options=\[/MONO .                  \]' info.txt
check "line count" grep -qx 'lines=4 longest=11 terminator=2' info.txt
"$viewer" --info > info.txt 2>&1
check "unattached viewer names dolv-attach" grep -q 'dolv-attach' info.txt
check "unattached viewer fails" [ "$(./notes --info >/dev/null; "$viewer" >/dev/null 2>&1; echo $?)" = 1 ]
SOURCE_DATE_EPOCH=0 "$attach" --viewer "$viewer" lf.txt -o dated
./dated --info > info.txt
check "default name and date" grep -qx 'date=\[01/01/70 00:00\]' info.txt
check "default name" grep -qx 'name=\[DATED   \]' info.txt
check "default title" grep -qx 'title=\[lf.txt                        \]' info.txt

# Re-attaching to an attached program leaves its old blocks behind.
expect_status 0 "re-attach" "$attach" --viewer notes --title Again lf.txt -o again
./again > again.out
check "re-attached text" cmp -s again.out lf.txt
./again --info > info.txt
check "re-attached title" grep -qx 'title=\[Again                         \]' info.txt
check "re-attached size" [ "$(stat -c %s again)" = "$(stat -c %s lf)" ]
# A text that documents the markers does not confuse the next attach.
printf '<0>=<<XXXXXXXX>> >>>>/MONO                    <<<<\n' > markers.txt
"$attach" --viewer "$viewer" markers.txt -o m1 && "$attach" --viewer m1 lf.txt -o m2
check "markers in the text" cmp -s lf.txt "$(./m2 > m2.out; echo m2.out)"

# Logo and glyphs.
printf '\\c1FWelcome\\c4E to DOLV\n\\c07\n' > logo.txt
{ echo 'trailer 32 221 32'; echo 'glyph 221'; for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do echo '##....##'; done; } > glyphs.txt
expect_status 0 "logo and glyphs" "$attach" --viewer "$viewer" --logo logo.txt --glyphs glyphs.txt lf.txt -o logo
./logo --info > info.txt
check "logo runs (the closing \\c07 left out)" grep -qx 'logo runs=2 problem=0' info.txt
check "glyphs" grep -qx 'glyphs=1 trailer=3' info.txt
./logo > logo.out
check "text after logo" cmp -s logo.out lf.txt
printf 'no colour first\n' > badlogo.txt
expect_status 1 "bad logo" "$attach" --viewer "$viewer" --logo badlogo.txt lf.txt -o x
err_is "bad logo" "dolv-attach: badlogo.txt: line 1: a logo starts with a colour setting \\cHH"

# Refusals: exit 1, one line, the line number; the old output stays.
cp notes keep && cp notes guarded
awk 'BEGIN { for (i = 0; i < 16001; i++) print "x" }' > many.txt
expect_status 1 "16001 lines" "$attach" --viewer "$viewer" many.txt -o guarded
err_is "16001 lines" "dolv-attach: many.txt: line 16001: more than 16000 lines"
awk 'BEGIN { for (i = 0; i < 16000; i++) print "x" }' > full.txt
expect_status 0 "16000 lines" "$attach" --viewer "$viewer" full.txt -o full
./full > full.out
check "16000 lines round trip" cmp -s full.out full.txt
awk 'BEGIN { print "ok"; s = ""; for (i = 0; i < 6000; i++) s = s "w"; print s }' > wide.txt
expect_status 1 "6000-byte line" "$attach" --viewer "$viewer" wide.txt -o guarded
err_is "6000-byte line" "dolv-attach: wide.txt: line 2: 6000 bytes long (at most 5999)"
awk 'BEGIN { s = ""; for (i = 0; i < 5992; i++) s = s "w"; print s "\tx" }' > tabbed.txt
expect_status 1 "a line that tabs make too long" "$attach" --viewer "$viewer" tabbed.txt -o guarded
err_is "a line that tabs make too long" "dolv-attach: tabbed.txt: line 1: 6001 bytes long (at most 5999)"
expect_status 1 "31-character title" "$attach" --viewer "$viewer" --title 'A title of thirty-one characters' lf.txt -o guarded
err_is "31-character title" "dolv-attach: --title: 'A title of thirty-one characters' is 32 characters; the field holds at most 30"
expect_status 1 "9-character name" "$attach" --viewer "$viewer" --name ABCDEFGHI lf.txt -o guarded
expect_status 1 "marker in a value" "$attach" --viewer "$viewer" --title 'a >> b' lf.txt -o guarded
expect_status 1 "missing text" "$attach" --viewer "$viewer" nosuch.txt -o guarded
err_is "missing text" "dolv-attach: nosuch.txt: No such file or directory"
expect_status 1 "not a viewer" "$attach" --viewer lf.txt lf.txt -o guarded
check "guarded output unchanged" cmp -s guarded keep
check "no temporary left" [ -z "$(ls -A | grep '^\.')" ]

# A damaged program says so in one line and ends with status 1.
size=$(stat -c %s crlf) textsize=$(stat -c %s crlf.txt)
for cut in 1 7 30; do
  head -c $((size - textsize - cut)) crlf > damaged && chmod +x damaged
  ./damaged > /dev/null 2> err.txt
  got=$?
  check "damaged by $cut: status $got" [ "$got" = 1 ]
  check "damaged by $cut: one line" [ "$(wc -l < err.txt)" = 1 ]
  check "damaged by $cut: says so" grep -q 'the attached document is damaged (' err.txt
done

# Usage errors: one line and the hint, exit 2.
expect_status 2 "unknown option" "$attach" --frobnicate lf.txt -o x
err_is "unknown option" "dolv-attach: unrecognized option '--frobnicate'
Try 'dolv-attach --help' for more information."
expect_status 2 "no output" "$attach" lf.txt
expect_status 2 "no text" "$attach" -o x
expect_status 2 "missing argument" "$attach" lf.txt -o
expect_status 0 "help" "$attach" --help
check "help mentions install(PROGRAMS)" grep -q 'install(PROGRAMS)' out.txt
expect_status 0 "version" "$attach" --version
check "version" grep -q '^dolv-attach [0-9]' out.txt

# Replacing a program that is running works: the runner keeps its file.
sh -c "exec ./notes --info" > /dev/null &
"$attach" --viewer "$viewer" lf.txt -o notes
check "replaced while running" cmp -s lf.txt "$(./notes > n.out; echo n.out)"
wait

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "all dolv-attach checks passed"
