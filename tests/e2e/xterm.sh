#!/bin/bash
# The real viewer in a second and a third real terminal: xterm as shipped (no
# resources changed) under Xvfb, and GNU screen (TERM=screen) inside xterm.
# Keys and clicks go through the X server (xdotool's XTEST events, which
# xterm takes as typed; events sent to a window it ignores), and the checks
# read the files the viewer copies to, so no screen has to be read.
# Skips (77) where Xvfb, xterm or xdotool is missing, and skips the case in
# screen where screen is; under CI each of those fails instead (lib.sh).
# usage: xterm.sh PATH-TO-dolv-bare PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
BARE=$1
ATTACH=$2
e2e_require Xvfb xterm xdotool
export LANG=C.UTF-8 LC_ALL=C.UTF-8
DIR=$(mktemp -d "${TMPDIR:-/tmp}/dolv-xterm.XXXXXX")
# Set before the clean-up can run: with it empty, "^$PROG" would match every process.
PROG=$DIR/prog
PASSED=0
FAILED=0
SKIPPED=0
XVFB=
XTERM=

# Ends the viewer of a failed case (by its id) and its xterm.
stop_case() {
  local pid
  for pid in $(pgrep -f "^$PROG"); do kill -9 "$pid"; done
  [ -n "$XTERM" ] && kill "$XTERM" 2>/dev/null
  XTERM=
}

cleanup() {
  stop_case
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$DIR/display" 2> "$DIR/xvfb.log" &
XVFB=$!
for _ in $(seq 100); do [ -s "$DIR/display" ] && break; sleep 0.05; done
[ -s "$DIR/display" ] || { echo "Xvfb did not start:"; cat "$DIR/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$DIR/display")

seq -f "line %.0f" 1 400 > "$DIR/doc.txt"
"$ATTACH" --viewer "$BARE" "$DIR/doc.txt" -o "$PROG" || exit 1

# quiet [SECONDS]: waits until the viewer waits for input, xterm (and the
# programs of RELAYS, screen's, between them) for events, and the viewer
# has read nothing more 50 ms later: what either sent the other has arrived
# and been taken in.
quiet() {
  local end=$(( $(date +%s%N) + ${1:-10} * 1000000000 )) read pid idle
  while [ "$(date +%s%N)" -lt "$end" ]; do
    idle=1
    e2e_sleeps_in "$VIEWER" poll && e2e_sleeps_in "$XTERM" select || idle=
    for pid in $RELAYS; do e2e_sleeps_in "$pid" 'select|poll|pause' || idle=; done
    if [ -n "$idle" ]; then
      read=$(e2e_rchar "$VIEWER") || break
      sleep 0.05
      [ "$(e2e_rchar "$VIEWER")" = "$read" ] && e2e_sleeps_in "$VIEWER" poll && return 0
    else
      sleep 0.01
    fi
  done
  echo "the viewer and xterm did not come to rest (viewer in $(cat "/proc/$VIEWER/wchan" 2>/dev/null), xterm in $(cat "/proc/$XTERM/wchan" 2>/dev/null)$(for pid in $RELAYS; do printf ", %s in %s" "$(tr "\0" " " < "/proc/$pid/cmdline" | cut -d" " -f1)" "$(cat "/proc/$pid/wchan" 2>/dev/null)"; done))"
  return 1
}

# start NAME [XTERM-OPTION...] -- COMMAND...: runs COMMAND in a new 80 x 25
# xterm (the viewer's status to NAME.code) and waits until the viewer waits
# for keys; VIEWER is its process then, WID the window, focused, and the
# terminal has taken in the first screen and its modes.
start() {
  local name=$1 pid
  shift
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  xterm -geometry 80x25+0+0 -fa Monospace -fs 11 "${options[@]}" \
    -e sh -c "cd $DIR && $*; echo \$? > $DIR/$name.code" 2> "$DIR/$name.xterm.log" &
  XTERM=$!
  VIEWER=
  for _ in $(seq 200); do
    pid=$(pgrep -f "^$PROG" | head -1)
    [ -n "$pid" ] && e2e_sleeps_in "$pid" poll && { VIEWER=$pid; break; }
    sleep 0.05
  done
  [ -n "$VIEWER" ] || { echo "the viewer did not start"; return 1; }
  # GNU screen's two processes, when the viewer runs in it.
  RELAYS=$(pgrep -if -- "^screen -c $DIR/screenrc")
  WID=$(xdotool search --pid "$XTERM" 2>/dev/null | head -1)
  [ -n "$WID" ] || WID=$(xdotool search --class xterm | head -1)
  xdotool windowfocus --sync "$WID" 2>/dev/null
  quiet
}

# key KEY...: each key in turn, each taken in by the viewer before the next.
key() {
  local k before
  for k in "$@"; do
    before=$(e2e_rchar "$VIEWER") || return 1
    xdotool key "$k"
    e2e_wait_read "$VIEWER" "$before" || return 1
  done
  quiet
}

# type_text TEXT: typed a character at a time, as key does.
type_text() {
  local i before
  for (( i = 0; i < ${#1}; i++ )); do
    before=$(e2e_rchar "$VIEWER") || return 1
    xdotool type "${1:i:1}"
    e2e_wait_read "$VIEWER" "$before" || return 1
  done
  quiet
}

# click ROW COLUMN [HELD-SECONDS [BUTTON]]: the left button (or BUTTON, 3 the
# right one) on that cell, held that long (the time is what the case is
# about) once the viewer has its press; the viewer takes in the release too.
click() {
  local w h x y before
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  w=$(( (WIDTH - 4) / 80 )) h=$(( (HEIGHT - 4) / 25 ))
  x=$(( 2 + ($2 - 1) * w + w / 2 )) y=$(( 2 + ($1 - 1) * h + h / 2 ))
  xdotool mousemove --window "$WID" "$x" "$y"
  before=$(e2e_rchar "$VIEWER") || return 1
  xdotool mousedown "${4:-1}"
  e2e_wait_read "$VIEWER" "$before" || return 1
  sleep "${3:-0.05}"
  before=$(e2e_rchar "$VIEWER") || return 1
  xdotool mouseup "${4:-1}"
  e2e_wait_read "$VIEWER" "$before" || return 1
  quiet
}

# copy_to RANGE NAME: the copy dialog (Alt-C), range F, M or S, into NAME.
copy_to() {
  key alt+c || return 1
  type_text "$1" || return 1
  type_text "$2" || return 1
  key Return || return 1
  for _ in $(seq 100); do [ -f "$DIR/$2" ] && return 0; sleep 0.05; done
  echo "nothing was copied to $2"
  return 1
}

# finish NAME [ESCAPES]: Esc ends the viewer with status 0. More than one
# Esc goes in one go: a program between may hold a lone one back.
finish() {
  local name=$1 keys=()
  for _ in $(seq "${2:-1}"); do keys+=(Escape); done
  xdotool key --delay 60 "${keys[@]}"
  for _ in $(seq 100); do [ -f "$DIR/$name.code" ] && break; sleep 0.05; done
  wait "$XTERM" 2>/dev/null
  XTERM=
  [ "$(cat "$DIR/$name.code" 2>/dev/null)" = 0 ] || { echo "exit status $(cat "$DIR/$name.code" 2>/dev/null)"; return 1; }
}

same_as_lines() {  # FILE FIRST LAST
  sed -n "$2,$3p" "$DIR/doc.txt" | cmp -s - "$DIR/$1" || { echo "$1 is not lines $2 to $3"; head -3 "$DIR/$1"; return 1; }
}

# xterm sends Alt-m as U+00ED unless asked for ESC-prefixed Alt keys.
alt_keys() {
  start "$1" -- "$PROG" || return 1
  key alt+m Next alt+b || return 1
  copy_to m marked.txt || return 1
  same_as_lines marked.txt 1 43 || return 1
  finish "$1"
}

function_keys() {
  start "$1" -- "$PROG" || return 1
  key f || return 1
  type_text "line 15" || return 1
  key Return F3 ctrl+Right Down Up || return 1
  copy_to s screen.txt || return 1
  same_as_lines screen.txt 147 169 || return 1
  finish "$1"
}

# A click on [PgDn] pages; the click that closes the help screen, held on
# [Esc], is used up with it.
clicks() {
  start "$1" -- "$PROG" || return 1
  click 1 52 || return 1
  key F1 || return 1
  click 1 16 0.4 || return 1
  copy_to s clicked.txt || return 1
  same_as_lines clicked.txt 21 43 || return 1
  finish "$1"
}

# Presses made while nothing reads the mouse act on nothing later: a click
# on [PgDn] with the ruler shown, once the ruler goes; a right click while a
# search is typed, once Enter ends it.
presses_nothing_reads() {
  start "$1" -- "$PROG" || return 1
  key alt+r || return 1
  click 1 52 || return 1
  key alt+r || return 1
  key slash || return 1
  type_text "line 15" || return 1
  click 10 10 0.05 3 || return 1
  key Return || return 1
  copy_to s unclicked.txt || return 1
  same_as_lines unclicked.txt 12 34 || return 1
  finish "$1"
}

# The keys a pager user presses first, as xterm sends them: each moves as its
# twin, n repeats the search, h shows help (the key that closes it used up)
# and q leaves.
pager_keys() {
  start "$1" -- "$PROG" || return 1
  key space space j Return ctrl+n ctrl+e k ctrl+y ctrl+k b || return 1
  copy_to s paged.txt || return 1
  same_as_lines paged.txt 22 44 || return 1
  key f || return 1
  type_text "line 15" || return 1
  key Return n || return 1
  copy_to s repeated.txt || return 1
  same_as_lines repeated.txt 147 169 || return 1
  key h Down || return 1
  xdotool key q
  for _ in $(seq 100); do [ -f "$DIR/$1.code" ] && break; sleep 0.05; done
  wait "$XTERM" 2>/dev/null
  XTERM=
  [ "$(cat "$DIR/$1.code" 2>/dev/null)" = 0 ] || { echo "q: exit status $(cat "$DIR/$1.code" 2>/dev/null)"; return 1; }
}

# xterm's own replies, asked for while the viewer runs (its background
# colour, OSC 11, and a status string, DECRQSS): in the view and in the
# line prompt they act on nothing and type nothing.
late_replies() {
  start "$1" -- "$PROG" || return 1
  local tty before
  tty=$(readlink "/proc/$VIEWER/fd/0")
  ask() {
    before=$(e2e_rchar "$VIEWER") || return 1
    printf '\033]11;?\033\\\033P$qm\033\\' > "$tty"
    e2e_wait_read "$VIEWER" "$before" || { echo "xterm did not reply"; return 1; }
    quiet
  }
  ask || return 1
  key g || return 1
  type_text 1 || return 1
  ask || return 1
  type_text 7 || return 1
  key Return || return 1
  copy_to s replied.txt || return 1
  same_as_lines replied.txt 17 39 || return 1
  finish "$1"
}

# GNU screen inside xterm. Screen keeps the Alt mode request to itself, so
# this xterm is told to send ESC with Alt; screen holds a lone Esc until the
# next key comes, so Esc goes twice.
in_screen() {
  if ! command -v screen >/dev/null 2>&1; then
    e2e_under_ci && { echo "screen is not installed (under CI nothing is skipped)"; return 1; }
    echo "screen is not installed"
    return 77
  fi
  mkdir -p -m 700 "$DIR/screens"
  printf 'startup_message off\n' > "$DIR/screenrc"
  start "$1" -xrm 'XTerm*metaSendsEscape: true' -- SCREENDIR=$DIR/screens screen -c "$DIR/screenrc" "$PROG" || return 1
  [ "$(tr '\0' '\n' < "/proc/$VIEWER/environ" | grep '^TERM=')" = TERM=screen ] || { echo "TERM is not screen"; return 1; }
  key f || return 1
  type_text "line 15" || return 1
  key Return F3 alt+m End alt+b || return 1
  copy_to m screen-marked.txt || return 1
  same_as_lines screen-marked.txt 147 400 || return 1
  finish "$1" 2
}

# The whole window at 200 x 60: the screen's lines (S) are its 58 text rows;
# after a resize to 100 x 40, 38; Alt-E gives 25 rows, 23 lines.
whole_window() {
  start "$1" -geometry 200x60+0+0 -fs 6 -- "$PROG" || return 1
  copy_to s whole.txt || return 1
  same_as_lines whole.txt 1 58 || return 1
  key Next || return 1
  xdotool windowsize --usehints "$WID" 100 40
  for _ in $(seq 100); do
    [ "$(stty -F "$(readlink "/proc/$VIEWER/fd/0")" size 2>/dev/null)" = "40 100" ] && break
    sleep 0.05
  done
  quiet || return 1
  copy_to s resized.txt || return 1
  same_as_lines resized.txt 56 93 || return 1
  key alt+e || return 1
  copy_to s normal.txt || return 1
  same_as_lines normal.txt 56 78 || return 1
  finish "$1"
}

# A README of one-line paragraphs in the wrap view reads to its end with
# Space alone: after enough pages the screen's lines (S) are the last few.
readme_wrapped() {
  awk 'BEGIN { for (p = 1; p <= 12; p++) { line = ""; for (w = 1; w <= 60 + p * 5; w++) line = line "word" w " "; print line "END" p "."; print "" } }' \
    > "$DIR/README.md"
  "$ATTACH" --viewer "$BARE" "$DIR/README.md" -o "$DIR/readme" 2> /dev/null || return 1
  PROG=$DIR/readme start "$1" -- "$DIR/readme" /LWRAP || return 1
  local i
  # A page is 20 rows: the top is then in the third paragraph, not line 21.
  key space || return 1
  copy_to s page.txt || return 1
  head -1 "$DIR/page.txt" | grep -q "END3\.$" || { echo "one page down is not in the third paragraph"; return 1; }
  for i in $(seq 40); do key space || return 1; done
  copy_to s wrapped.txt || return 1
  tail -2 "$DIR/wrapped.txt" | grep -q "END12\." || { echo "the last paragraph is not on the screen"; return 1; }
  finish "$1"
}

# run_case NAME FUNCTION: a case passes (0), is skipped (77) or fails.
run_case() {
  "$2" "$1"
  case $? in
    0) echo "PASS: $1"; PASSED=$((PASSED + 1)) ;;
    77) echo "SKIP: $1"; SKIPPED=$((SKIPPED + 1)) ;;
    *) echo "FAIL: $1"; FAILED=$((FAILED + 1)); stop_case ;;
  esac
}

run_case xterm_alt_keys alt_keys
run_case xterm_function_keys function_keys
run_case xterm_clicks clicks
run_case xterm_presses_nothing_reads presses_nothing_reads
run_case xterm_pager_keys pager_keys
run_case xterm_late_replies late_replies
run_case xterm_whole_window whole_window
run_case xterm_readme_wrapped readme_wrapped
run_case screen_in_xterm in_screen
echo "xterm: $PASSED passed, $FAILED failed, $SKIPPED skipped"
[ "$FAILED" -eq 0 ] || exit 1
# A skipped case leaves the whole test skipped, as ctest then shows it.
[ "$SKIPPED" -eq 0 ] || exit 77
