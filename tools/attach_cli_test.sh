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

# A UTF-16 text is refused with the way to convert it, unless its set is named.
printf '\377\376H\000i\000\n\000' > u16.txt
expect_status 1 "UTF-16 refused" "$attach" --viewer "$viewer" u16.txt -o u16
err_is "UTF-16 refused" "dolv-attach: u16.txt: a UTF-16 text (byte order mark FF FE); convert it first, for example: iconv -f UTF-16 -t UTF-8"
check "UTF-16 refused: no output" [ ! -e u16 ]
expect_status 0 "UTF-16 named as Latin-1" "$attach" --viewer "$viewer" --charset=latin1 u16.txt -o u16

# Texts kept as written, byte for byte, with the charset found and told in
# one line: NAME, the text, the charset recorded (0 code page 437, 1 UTF-8,
# 2 Windows-1252, 3 Latin-1), the note on stderr (a grep pattern).
kept() {  # kept NAME TEXT-PRINTF CHARSET NOTE-PATTERN [ATTACH-OPTION...]
  k_name=$1 k_charset=$3 k_note=$4
  printf "$2" > "k-$k_name.txt"
  shift 4
  expect_status 0 "keep $k_name" "$attach" --viewer "$viewer" "$@" "k-$k_name.txt" -o "k-$k_name"
  check "keep $k_name: one note [$(cat err.txt)]" [ "$(wc -l < err.txt)" = 1 ]
  check "keep $k_name: note [$(cat err.txt)]" grep -q "$k_note" err.txt
  ./"k-$k_name" > "k-$k_name.out"
  check "keep $k_name: text" cmp -s "k-$k_name.out" "k-$k_name.txt"
  ./"k-$k_name" --info > info.txt
  check "keep $k_name: charset $k_charset [$(grep charset= info.txt)]" grep -q "^charset=$k_charset " info.txt
}
kept ascii 'plain ASCII\n' 1 ': 1 line of UTF-8, the widest 11 columns, tab stops every 8 columns$'
kept greek '\316\221\316\270\316\256\316\275\316\261, \316\272\316\261\316\273\316\267\316\274\316\255\317\201\316\261\n' 1 'the widest 15 columns'
kept cyrillic '\320\234\320\276\321\201\320\272\320\262\320\260\n' 1 'the widest 6 columns'
kept cjk-emoji '\346\227\245\346\234\254 \360\237\230\200!\n' 1 'the widest 8 columns'
kept combining 'Cafe\314\201\n' 1 'the widest 4 columns'
kept invalid-in-utf8 'Fran\347ois\n' 2 'of Windows-1252,'
kept utf8-stray '\316\221\316\270\316\256\316\275\316\261\nFran\347ois\n' 1 'line 2 is the first with a byte that is not UTF-8'
kept told-utf8 'ok\nFran\347ois\n' 1 'line 2 is the first with a byte that is not UTF-8' --charset=utf-8
kept cp1252 'caf\351 \223quoted\224 \200\n' 2 'the widest 15 columns'
kept cp1252-undefined 'a\nb\201\n' 2 'line 2 is the first with a byte that is not Windows-1252'
kept latin1 'caf\351\n' 3 'of Latin-1 (as told)' --charset=latin1
kept pc-box '\311\315\315\315\273\r\n\272 hi \272\r\n\310\315\315\315\274\r\n' 0 'of code page 437,'
kept pc-symbols 'a \003 b \020 \344\n' 0 'of code page 437,'
kept tabs 'a\tb\n\tc\n' 1 'the widest 9 columns, tab stops every 8 columns'
kept tabs-4 'a\tb\n' 1 'the widest 5 columns, tab stops every 4 columns' --tabs=4
kept tabs-glyph 'a\tb\n' 1 'the widest 3 columns, tabs shown as a glyph' --tabs 0
kept crlf 'one\r\ntwo\r\n' 1 ': 2 lines of UTF-8'
kept cr-only 'one\rtwo\r' 1 ': 2 lines of UTF-8'
kept mixed 'a\r\nb\nc\rd' 1 ': 4 lines of UTF-8'
kept raw 'Caf\303\251\ta\r\nb\n\rc' 1 ': 4 lines of UTF-8' --raw
./k-mixed --info > info.txt
check "mixed line ends: no lines merge" grep -qx 'lines=4 longest=1 terminator=0' info.txt
check "mixed line ends: the last line" grep -qx 'last=\[d\]' info.txt
check "hash recorded" grep -q '^charset=1 tabs=8 bytes=8 hash=1$' info.txt
expect_status 2 "unknown charset" "$attach" --viewer "$viewer" --charset=ebcdic lf.txt -o x
err_is "unknown charset" "dolv-attach: --charset: 'ebcdic' is not one of utf-8, cp1252, latin1, cp437
Try 'dolv-attach --help' for more information."

# The first version's conversion, with its notes and the record line.
prepared() {  # prepared NAME TEXT-PRINTF WANT-PRINTF NOTES-COUNT [ATTACH-OPTION...]
  p_name=$1 p_notes=$4
  printf "$2" > "p-$p_name.txt"
  printf "$3" > "p-$p_name.want"
  shift 4
  expect_status 0 "prepare $p_name" "$attach" --viewer "$viewer" --cp437 "$@" "p-$p_name.txt" -o "p-$p_name"
  check "prepare $p_name: $(wc -l < err.txt) notes, want $p_notes [$(cat err.txt)]" [ "$(wc -l < err.txt)" = "$p_notes" ]
  ./"p-$p_name" > "p-$p_name.out"
  check "prepare $p_name: text" cmp -s "p-$p_name.out" "p-$p_name.want"
}
prepared utf8-in-cp437 'Caf\303\251 \342\224\200 \316\261\n' 'Caf\202 \304 \340\n' 2
prepared utf8-lacking 'a\342\200\224b \342\202\254 \346\227\245\n' 'a-b EUR ?\n' 3
prepared latin1 'caf\351\n' 'caf\351\n' 1
prepared tabs 'a\tb\n' 'a       b\n' 2
prepared tabs-4 'a\tb\n' 'a   b\n' 2 --tabs=4
prepared tabs-kept 'a\tb\n' 'a\tb\n' 1 --tabs 0
prepared cr-only 'one\rtwo\r' 'one\rtwo\r' 1
prepared mixed 'a\r\nb\nc\n' 'a\nb\nc\n' 2
./p-mixed --info > info.txt
check "converted: one kind of line end" grep -qx 'lines=3 longest=1 terminator=1' info.txt
check "converted: code page 437" grep -q '^charset=0 tabs=0 ' info.txt
"$attach" --viewer "$viewer" --cp437 p-utf8-lacking.txt -o x 2> err.txt
check "note names how many and the first line" grep -qx 'dolv-attach: p-utf8-lacking.txt: 1 character that code page 437 lacks written as "?" (the first on line 1)' err.txt
cat lf.txt | "$attach" --viewer "$viewer" - -o piped
./piped > piped.out
check "text from a pipe" cmp -s piped.out lf.txt
"$attach" --viewer "$viewer" --cp437 --title "$(printf 'Caf\303\251')" lf.txt -o t437
./t437 --info > info.txt
check "UTF-8 title in code page 437" grep -q "^title=\[$(printf 'Caf\202') " info.txt
"$attach" --viewer "$viewer" --title "$(printf 'Caf\303\251')" lf.txt -o tutf8
./tutf8 --info > info.txt
check "UTF-8 title kept" grep -q "^title=\[$(printf 'Caf\303\251') " info.txt

# --wrap: /LWRAP in the default options.
"$attach" --viewer "$viewer" --wrap lf.txt -o wrapped
./wrapped --info > info.txt
check "--wrap" grep -qx 'options=\[/PLPT1: /DOS . /LWRAP    \]' info.txt
"$attach" --viewer "$viewer" --wrap --options '/MONO .' lf.txt -o wrapped
./wrapped --info > info.txt
check "--wrap with --options" grep -qx 'options=\[/MONO . /LWRAP           \]' info.txt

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

# Standard input is told by its device and inode: never replaced by another name.
cp lf.txt same.txt
expect_status 1 "output is standard input" "$attach" --viewer "$viewer" - -o same.txt < same.txt
err_is "output is standard input" "dolv-attach: same.txt: the output is standard input itself; name another output"
check "the text is kept (standard input)" cmp -s same.txt lf.txt
expect_status 1 "output through /proc/self/fd/0" "$attach" --viewer "$viewer" - -o /proc/self/fd/0 < same.txt
check "the text is kept (/proc/self/fd/0)" cmp -s same.txt lf.txt
expect_status 1 "text named, output through /proc/self/fd/0" "$attach" --viewer "$viewer" same.txt -o /proc/self/fd/0 < same.txt
check "the text is kept (named)" cmp -s same.txt lf.txt

# No temporary file is left, whatever ends the run: the output is written
# unnamed and named only when it is whole.
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "a line of text to make the output larger" }' > large.txt
mkdir -p outdir
for sig in KILL USR1 ALRM TERM INT; do
  "$attach" --viewer "$viewer" large.txt -o outdir/out 2> /dev/null &
  pid=$!
  # Once it writes its output (a file open in outdir), within 5 seconds.
  tries=0
  until ls -l "/proc/$pid/fd" 2> /dev/null | grep -q "/outdir/"; do
    tries=$((tries + 1))
    [ "$tries" -le 500 ] && kill -0 "$pid" 2> /dev/null || break
    sleep 0.01
  done
  check "SIG$sig comes while the output is written" sh -c 'ls -l "/proc/$1/fd" 2> /dev/null | grep -q /outdir/' sh "$pid"
  kill -s "$sig" "$pid" 2> /dev/null
  wait "$pid"
  check "no temporary file after SIG$sig [$(ls -A outdir)]" [ -z "$(ls -A outdir | grep -v '^out$')" ]
  rm -f outdir/out
done
expect_status 1 "file size limit" sh -c "ulimit -f 100; exec \"\$@\"" sh "$attach" --viewer "$viewer" large.txt -o outdir/limited
check "file size limit: the reason [$(cat err.txt)]" grep -q '^dolv-attach: outdir/limited: File too large$' err.txt
check "file size limit: nothing left [$(ls -A outdir)]" [ -z "$(ls -A outdir)" ]
rm -f large.txt

# The date as the status line shows one, or refused.
expect_status 1 "ISO date" "$attach" --viewer "$viewer" --date 2024-12-25 lf.txt -o x
err_is "ISO date" "dolv-attach: --date: '2024-12-25' is not a date as the status line shows one: MM/DD/YY or MM/DD/YY HH:MM"
expect_status 0 "date without time" "$attach" --viewer "$viewer" --date 12/25/24 lf.txt -o x
# Only a date and time that can be: month 01-12, day 01-31, hour 00-23,
# minute 00-59, two digits each, in the status line's form.
while read -r want date; do
  expect_status "$want" "date $date" "$attach" --viewer "$viewer" --date "$date" lf.txt -o x
  [ "$want" = 1 ] && err_is "date $date" \
    "dolv-attach: --date: '$date' is not a date as the status line shows one: MM/DD/YY or MM/DD/YY HH:MM"
done <<'DATES'
0 01/01/00
0 12/31/99 23:59
0 01/02/27 00:00
1 13/45/99
1 00/10/24
1 12/00/24
1 12/32/24
1 01/02/27 25:99
1 01/02/27 24:00
1 01/02/27 23:60
1 1/2/3
1 01/02/2027
1 01/02/27 9:30
1 01/02/27T09:30
1 ab/cd/ef
1 01/02/27 foo
DATES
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
# How the logo is read, said in one note and recorded: UTF-8 when its runs
# are valid UTF-8 beyond ASCII (its attribute bytes are no part of that),
# else code page 437; with --cp437 a UTF-8 logo is written in code page 437.
logo_read() {  # logo_read NAME LOGO-PRINTF CHARSET TEXT-PRINTF NOTE [ATTACH-OPTION...]
  l_name=$1 l_charset=$3 l_text=$4 l_note=$5
  printf "$2" > "l-$l_name.txt"
  shift 5
  expect_status 0 "logo $l_name" "$attach" --viewer "$viewer" "$@" --logo "l-$l_name.txt" lf.txt -o "l-$l_name"
  check "logo $l_name: note [$(tail -n 1 err.txt)]" [ "$(tail -n 1 err.txt)" = "dolv-attach: l-$l_name.txt: $l_note" ]
  ./"l-$l_name" --info > info.txt
  check "logo $l_name: $(grep 'logo charset' info.txt)" grep -Fqx "logo charset=$l_charset text=[$(printf "$l_text")]" info.txt
  ./"l-$l_name" > logo.out
  check "logo $l_name: the text after it" cmp -s logo.out lf.txt
}
logo_read utf8 '\\c1FWelcome \\c9Ecolour\\c07 \346\227\245\346\234\254 caf\303\251\nsecond\n' 1 \
  'Welcome colour \346\227\245\346\234\254 caf\303\251\\x0Asecond' 'the logo is read as UTF-8'
logo_read cp437 '\\c07\311\315\273\n\\c1Fcaf\202\n' 0 '\311\315\273\\x0Acaf\202' \
  'the logo is read as code page 437 (line 1 is not UTF-8)'
logo_read utf8-and-a-byte '\\c07caf\303\251\n\\xDB\n' 0 'caf\303\251\\x0A\333' \
  'the logo is read as code page 437 (line 2 is not UTF-8)'
logo_read ascii '\\c07plain \\x01\n' 0 'plain \\x01' 'the logo is read as code page 437 (it is plain ASCII)'
logo_read cp437-option '\\c07caf\303\251\n\346\227\245\\c1Fe\314\201\n' 0 'caf\202\\x0A?e' \
  "the logo's UTF-8 is written in code page 437 (1 as \"?\")" --cp437
# Written in code page 437, a last run that held only a combining accent
# goes with its colour setting; one that is all the logo is refused.
logo_read cp437-option-accent '\\c07x\\c00\314\201' 0 'x' "the logo's UTF-8 is written in code page 437" --cp437
printf '\\c00\314\201' > accent.txt
expect_status 1 "logo of an accent alone in code page 437" "$attach" --viewer "$viewer" --cp437 --logo accent.txt lf.txt -o x
err_is "logo of an accent alone in code page 437" \
  "dolv-attach: accent.txt: the logo in code page 437 is a colour setting \\c00 and no text, which cannot be shown"
printf 'no colour first\n' > badlogo.txt
expect_status 1 "bad logo" "$attach" --viewer "$viewer" --logo badlogo.txt lf.txt -o x
err_is "bad logo" "dolv-attach: badlogo.txt: line 1: a logo starts with a colour setting \\cHH"

# Refusals: exit 1, one line, the line number; the old output stays.
cp notes keep && cp notes guarded
# The limits: 16,000,000 lines, a text below 2 GiB, a line as long as the text.
awk 'BEGIN { for (i = 0; i < 16000000; i++) print "x" }' > many.txt
expect_status 0 "16000000 lines" "$attach" --viewer "$viewer" many.txt -o many
./many > many.out
check "16000000 lines round trip" cmp -s many.out many.txt
./many --info > info.txt
check "16000000 lines counted" grep -qx 'lines=16000000 longest=1 terminator=1' info.txt
rm -f many many.out
echo y >> many.txt
expect_status 1 "16000001 lines" "$attach" --viewer "$viewer" many.txt -o guarded
err_is "16000001 lines" "dolv-attach: many.txt: line 16000001: more than 16000000 lines"
printf 'no line end' >> many.txt
expect_status 1 "16000001 lines, the last without a line end" "$attach" --viewer "$viewer" many.txt -o guarded
rm -f many.txt
# (A sparse file: the refusal comes as its 2 GiB are read, before anything is written.)
printf 'x\ny' > one.txt && truncate -s 2147483648 one.txt
expect_status 1 "a text of 2 GiB" "$attach" --viewer "$viewer" one.txt -o guarded
err_is "a text of 2 GiB" "dolv-attach: one.txt: line 2: the text reaches 2 GiB (a text holds at most 2147483647 bytes)"
rm -f one.txt
awk 'BEGIN { print "ok"; s = "0123456789"; while (length(s) < 2000000) s = s s; print substr(s, 1, 2000000) }' > wide.txt
expect_status 0 "2000000-byte line" "$attach" --viewer "$viewer" wide.txt -o wide
err_is "2000000-byte line" "dolv-attach: wide.txt: 2 lines of UTF-8, the widest 2000000 columns, tab stops every 8 columns"
./wide > wide.out
check "2000000-byte line round trip" cmp -s wide.out wide.txt
expect_status 1 "31-character title" "$attach" --viewer "$viewer" --title 'A title of thirty-one characters' lf.txt -o guarded
err_is "31-character title" "dolv-attach: --title: 'A title of thirty-one characters' is 32 bytes; the field holds at most 30"
# The field holds bytes: 19 Greek letters are 38 of them.
alphas=$(printf '\316\261%.0s' $(seq 19))
expect_status 1 "title of 38 bytes" "$attach" --viewer "$viewer" --title "$alphas" lf.txt -o guarded
err_is "title of 38 bytes" "dolv-attach: --title: '$alphas' is 38 bytes; the field holds at most 30"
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
