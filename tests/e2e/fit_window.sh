#!/bin/bash
# The whole window in tmux: the viewer fills a terminal of any size, every
# column and row of its text can be reached, it follows a resize at once,
# /-FIT keeps the first version's 80 x 25 screen at the top left, and a
# README of one-line paragraphs reads top to bottom in the wrap view.
# usage: fit_window.sh PATH-TO-dolv-bare PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
BARE=$1
ATTACH=$2
e2e_init

# 100 lines of 300 columns: each starts with its number and ends with a mark
# that holds it.
DOC=$E2E_DIR/wide.txt
PROG=$E2E_DIR/wide
awk 'BEGIN {
  for (i = 1; i <= 100; i++) {
    head = sprintf("%03d:", i); tail = sprintf("<end %03d>", i); body = ""
    while (length(body) < 300 - length(head) - length(tail)) body = body sprintf("%c", 97 + (i + length(body)) % 26)
    print head body tail
  }
}' > "$DOC"
"$ATTACH" --viewer "$BARE" "$DOC" -o "$PROG" 2> /dev/null || exit 1

# start NAME COLUMNS ROWS ARGS...: the viewer in a session of that size.
start() {
  local name=$1 columns=$2 rows=$3
  shift 3
  local d=$E2E_DIR
  e2e_tmux new-session -d -s "$name" -x "$columns" -y "$rows" \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; trap : INT; stty -g > $d/$name.before; $PROG $*; echo \$? > $d/$name.code.tmp; stty -g > $d/$name.after; mv $d/$name.code.tmp $d/$name.code; exec sleep 3600"
  e2e_wait_for "$name" "Line     1:" || return 1
}

row() { e2e_capture "$1" | sed -n "$2p"; }

# row_is NAME ROW PATTERN: the pane's row matches the extended regex.
row_is() {
  local got
  got=$(row "$1" "$2")
  [[ $got =~ $3 ]] || { echo "row $2 is '$got', not /$3/"; e2e_capture "$1" | sed 's/^/  | /'; return 1; }
}

# wait_row NAME ROW PATTERN: until the row matches (the viewer draws at once).
wait_row() {
  local end=$(( $(date +%s%N) + 10 * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    [[ $(row "$1" "$2") =~ $3 ]] && return 0
    sleep 0.02
  done
  row_is "$@"
}

# 200 x 60: 58 text rows of 200 columns, the status line on row 60; the
# last column of every line and the last line are reached.
fills_200x60() {
  local n=$1
  start "$n" 200 60 || return 1
  row_is "$n" 59 '^058:' || return 1
  [ "$(row "$n" 2 | wc -L)" = 200 ] || { echo "row 2 is not 200 columns wide"; return 1; }
  row_is "$n" 60 '^==wide.* Line     1:  100 Col    1: 300===$' || return 1
  e2e_send "$n" C-Right
  wait_row "$n" 2 '<end 001>$' || return 1
  wait_row "$n" 60 'Col  101: 300===$' || return 1
  e2e_send "$n" End
  wait_row "$n" 57 '<end 100>$' || return 1
  # Alt-E: 25 rows, the rows below them blank; again: the whole window.
  e2e_send "$n" M-e
  wait_row "$n" 25 'Line    45:' || return 1
  [ "$(e2e_capture "$n" | sed -n '26,60p' | grep -c .)" = 0 ] || { echo "rows below the 25 show text"; return 1; }
  e2e_send "$n" M-e
  wait_row "$n" 60 'Line    45:' || return 1
  e2e_leave "$n"
}

# A resize redraws at once, keeping the top line: wider and taller, then
# 40 x 10, where the status line still shows its numbers whole; also while
# the line-number prompt waits, which goes on in the new size.
follows_resizes() {
  local n=$1
  start "$n" 80 25 || return 1
  e2e_send "$n" Down Down
  wait_row "$n" 2 '^003:' || return 1
  e2e_tmux resize-window -t "$n" -x 200 -y 60
  wait_row "$n" 60 'Line     3:  100 Col    1: 300===$' || return 1
  row_is "$n" 59 '^060:' || return 1
  e2e_tmux resize-window -t "$n" -x 40 -y 10
  wait_row "$n" 10 '3:  100 Col    1: 300' || return 1
  row_is "$n" 9 '^010:' || return 1
  e2e_send_literal "$n" "G5"
  wait_row "$n" 2 '^Goto which line\? 5' || return 1
  e2e_tmux resize-window -t "$n" -x 132 -y 43
  wait_row "$n" 43 'Line     3:  100' || return 1
  row_is "$n" 2 '^Goto which line\? 5 *$' || return 1
  e2e_send_literal "$n" "0"
  e2e_send "$n" Enter
  wait_row "$n" 2 '^050:' || return 1
  e2e_leave "$n"
}

# /-FIT: the first version's 80 x 25 at the top left of a 200 x 60 terminal.
first_version_screen() {
  local n=$1
  start "$n" 200 60 /-FIT || return 1
  row_is "$n" 25 '^==wide.* Line     1:  100 Col    1: 300===$' || return 1
  [ "$(row "$n" 2 | wc -L)" = 80 ] || { echo "row 2 is not 80 columns wide"; return 1; }
  [ "$(e2e_capture "$n" | sed -n '26,59p' | grep -c .)" = 0 ] || { echo "rows below the screen show text"; return 1; }
  e2e_leave "$n"
}

# A Markdown README of one-line paragraphs read in the wrap view with Space
# alone, top to bottom at 60 x 15: every paragraph's end is seen, each row
# after a paragraph's first is marked, no row is wider than the window.
readme_wrapped() {
  local n=$1 doc=$E2E_DIR/README.md prog=$E2E_DIR/readme seen=$E2E_DIR/readme.seen i
  awk 'BEGIN {
    print "# Release notes"; print ""
    for (p = 1; p <= 12; p++) {
      line = ""
      for (w = 1; w <= 20 + p * 9; w++) line = line sprintf("word%d ", (p * 7 + w) % 100)
      print line "END" p "."; print ""
    }
  }' > "$doc"
  "$ATTACH" --viewer "$BARE" "$doc" -o "$prog" 2> /dev/null || return 1
  e2e_tmux new-session -d -s "$n" -x 60 -y 15 \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; $prog /LWRAP; exec sleep 3600"
  e2e_wait_for "$n" "Line     1:" || return 1
  : > "$seen"
  local before end
  for i in $(seq 60); do
    e2e_capture "$n" | sed -n '2,14p' >> "$seen"
    grep -q "END12\." "$seen" && break
    before=$(e2e_capture "$n")
    e2e_send "$n" Space
    # The next page, whose status line shows another top line.
    end=$(( $(date +%s%N) + 5 * 1000000000 ))
    while [ "$(e2e_capture "$n")" = "$before" ] && [ "$(date +%s%N)" -lt "$end" ]; do sleep 0.02; done
  done
  for i in $(seq 12); do grep -q "END$i\." "$seen" || { echo "END$i. was never shown"; return 1; }; done
  grep -q "^→word" "$seen" || { echo "no continuation row is marked"; return 1; }
  [ "$(sed 's/→/>/g' "$seen" | awk 'length($0) > 60' | wc -l)" = 0 ] || { echo "a row is wider than the window"; return 1; }
  e2e_send "$n" Escape
}

e2e_require awk
e2e_case fills_200x60 fills_200x60
e2e_case follows_resizes follows_resizes
e2e_case first_version_screen first_version_screen
e2e_case readme_wrapped readme_wrapped
e2e_finish
