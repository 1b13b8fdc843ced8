#!/bin/bash
# The real viewer's terminal lifecycle in tmux: mouse reporting only while the
# mouse is used, the click that ends a waiting screen used up, a terminal that
# goes away, every terminating signal, and a write that never ends.
# usage: viewer_terminal.sh PATH-TO-dolv PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
DOLV=$1
ATTACH=$2
e2e_init

viewer_pid() { pgrep -P "$(e2e_format "$1" '#{pane_pid}')" -f "^${2:-$DOLV}"; }  # NAME [PROGRAM]

# SGR reports of the left button at row 1, column COLUMN.
press() { e2e_send_hex "$1" 1b 5b 3c 30 3b $(printf '%s' "$2" | od -An -tx1) 3b 31 4d; }
release() { e2e_send_hex "$1" 1b 5b 3c 30 3b $(printf '%s' "$2" | od -An -tx1) 3b 31 6d; }

# With /-MOUSE the terminal keeps its own selection and wheel.
mouse_only_when_used() {
  local n=$1
  e2e_start_viewer "$n" "$DOLV" || return 1
  e2e_wait_format "$n" '#{mouse_any_flag}' 1 || return 1
  e2e_leave "$n" || return 1
  e2e_start_viewer "$n-off" "$DOLV /-MOUSE" || return 1
  [ "$(e2e_format "$n-off" '#{alternate_on} #{mouse_any_flag}')" = "1 0" ] || { echo "mouse reporting on with /-MOUSE"; return 1; }
  e2e_leave "$n-off" || return 1
  e2e_tmux kill-session -t "$n-off" >/dev/null 2>&1
  # A terminal whose description has no mouse.
  e2e_start_viewer "$n-vt220" "TERM=vt220 $DOLV" || return 1
  [ "$(e2e_format "$n-vt220" '#{mouse_any_flag}')" = 0 ] || { echo "mouse reporting on a terminal without a mouse"; return 1; }
  e2e_leave "$n-vt220"
  e2e_tmux kill-session -t "$n-vt220" >/dev/null 2>&1
}

# The usage screen's pause takes a click while it waits, and only then.
usage_pause_click() {
  local n=$1 code
  e2e_start "$n" "$DOLV /nonsense"
  e2e_wait_for "$n" "-- more -- -- press any key, Esc to abort" || return 1
  e2e_wait_format "$n" '#{mouse_any_flag}' 1 || return 1
  press "$n" 5
  release "$n" 5
  e2e_wait_for "$n" "/? or /HELP gives you this syntactical help" || return 1
  code=$(e2e_wait_exit "$n") || return 1
  [ "$code" = 255 ] || { echo "exit status $code"; return 1; }
  e2e_check_restored "$n"
}

# The click that closes the help screen is not also the button under it:
# column 16 is [Esc], column 52 [PgDn].
click_closing_help() {
  local n=$1 column
  e2e_start_viewer "$n" "$DOLV" || return 1
  for column in 16 52; do
    e2e_send "$n" F1
    e2e_wait_for "$n" "Press a key to return to document" || return 1
    press "$n" "$column"
    e2e_wait_for "$n" "[F1=Help]" || return 1
    # The button stays held a while, longer than the repeat interval.
    sleep 0.4
    release "$n" "$column"
    e2e_send "$n" Down
    e2e_wait_for "$n" "Line     2:" || { echo "click at column $column acted"; return 1; }
    e2e_send "$n" Up
    e2e_wait_for "$n" "Line     1:" || return 1
  done
  e2e_leave "$n"
}

# Signals the viewer has no use for still put the terminal back first.
other_signals() {
  local n=$1 sig code
  for sig in USR1 ALRM; do
    e2e_start_viewer "$n-$sig" "$DOLV" || return 1
    kill -s "$sig" "$(viewer_pid "$n-$sig")" || return 1
    code=$(e2e_wait_exit "$n-$sig") || return 1
    [ "$code" = $((128 + $(kill -l "$sig"))) ] || { echo "SIG$sig: exit status $code"; return 1; }
    e2e_check_restored "$n-$sig" || return 1
    e2e_tmux kill-session -t "$n-$sig" >/dev/null 2>&1
  done
}

# The window closes while SIGHUP is ignored: the viewer ends as a hang-up
# would (status 129) instead of reading end of file for ever.
terminal_goes_away() {
  local n=$1 status=$E2E_DIR/$1.status pid end
  e2e_tmux new-session -d -s "$n" -x 80 -y 25 \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; trap '' HUP; $DOLV; echo \$? > $status.tmp; mv $status.tmp $status"
  e2e_wait_for "$n" "Line     1:" || return 1
  pid=$(viewer_pid "$n") || return 1
  e2e_tmux kill-session -t "$n"
  end=$(( $(date +%s%N) + 5000000000 ))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$(date +%s%N)" -gt "$end" ]; then
      echo "the viewer still runs, $(awk '{print $14 + $15}' "/proc/$pid/stat") ticks of CPU time used"
      kill -9 "$pid"
      return 1
    fi
    sleep 0.05
  done
  end=$(( $(date +%s%N) + 5000000000 ))
  until [ -f "$status" ] || [ "$(date +%s%N)" -gt "$end" ]; do sleep 0.02; done
  [ "$(cat "$status" 2>/dev/null)" = 129 ] || { echo "exit status $(cat "$status" 2>/dev/null)"; return 1; }
}

# A printer (here a FIFO) that never reads: Ctrl-C and SIGTERM still end the
# viewer blocked in its write, with the terminal back.
printer_that_never_reads() {
  local n=$1 fifo=$E2E_DIR/printer.fifo doc=$E2E_DIR/long.txt prog=$E2E_DIR/long holder how code want
  mkfifo "$fifo" || return 1
  seq -f "%.0f printed line to fill the pipe" 1 10000 > "$doc"  # more than a pipe holds
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" || return 1
  # Open for reading and writing, so the open does not wait for a writer.
  sleep 600 3<> "$fifo" &
  holder=$!
  for how in C-c TERM; do
    e2e_start_viewer "$n-$how" "DOLV_LPT1=$fifo $prog" || { kill "$holder"; return 1; }
    e2e_send "$n-$how" M-p
    e2e_wait_for "$n-$how" "PRINT <F>ile" || { kill "$holder"; return 1; }
    e2e_send_literal "$n-$how" "f"
    # Nothing on the screen tells that the write has blocked: the kernel does.
    e2e_wait_sleeps_in "$(viewer_pid "$n-$how" "$prog")" pipe_write 5 || { kill "$holder"; return 1; }
    if [ "$how" = C-c ]; then e2e_send "$n-$how" C-c; want=130; else kill -s TERM "$(viewer_pid "$n-$how" "$prog")"; want=143; fi
    code=$(e2e_wait_exit "$n-$how") || { echo "$how did not end the viewer"; kill "$holder"; kill -9 "$(viewer_pid "$n-$how" "$prog")"; return 1; }
    [ "$code" = "$want" ] || { echo "$how: exit status $code"; kill "$holder"; return 1; }
    e2e_check_restored "$n-$how" || { kill "$holder"; return 1; }
    e2e_tmux kill-session -t "$n-$how" >/dev/null 2>&1
  done
  kill "$holder"
}

# A printer that stops reading half way: the write fails with a reason on
# the status row and the viewer goes on (no SIGPIPE death).
printer_that_goes_away() {
  local n=$1 fifo=$E2E_DIR/gone.fifo doc=$E2E_DIR/long2.txt prog=$E2E_DIR/long2
  mkfifo "$fifo" || return 1
  seq -f "%.0f printed line to fill the pipe" 1 10000 > "$doc"
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" || return 1
  head -c 100 0<> "$fifo" > /dev/null &
  e2e_start_viewer "$n" "DOLV_LPT1=$fifo $prog" || return 1
  e2e_send "$n" M-p
  e2e_wait_for "$n" "PRINT <F>ile" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "Broken pipe" || return 1
  e2e_send "$n" Down
  e2e_wait_for "$n" "Line     2:" || return 1
  e2e_leave "$n"
}

# A terminal type without a screen of its own to go back to (no rmcup): the
# shell's prompt comes on the blanked last row, with the text rows above it
# as they were, and the command shell starts on blank rows at the bottom, not
# over the status row at the top (resetting the scroll region homes the
# cursor).
without_own_screen() {
  local n=$1 term rows
  for term in vt100 linux; do
    e2e_tmux new-session -d -s "$n-$term" -x 80 -y 25 \
      "export TERM=$term LANG=C.UTF-8 LC_ALL=C.UTF-8 SHELL=/bin/sh PS1='e2e\$ '; $DOLV; printf after-the-viewer; exec sleep 3600"
    e2e_wait_for "$n-$term" "Line     1:" || return 1
    e2e_send "$n-$term" M-g
    e2e_wait_for "$n-$term" "Type exit to return to DOLV" || return 1
    e2e_wait_for "$n-$term" "e2e\$" || return 1
    rows=$(e2e_capture "$n-$term")
    [ "$(printf '%s\n' "$rows" | sed -n 24,25p)" = "$(printf 'Type exit to return to DOLV\ne2e$')" ] || {
      echo "$term: the shell is not on blank rows at the bottom:"; printf '%s\n' "$rows" | sed 's/^/  | /'; return 1; }
    e2e_send_literal "$n-$term" "exit"
    e2e_send "$n-$term" Enter
    e2e_wait_for "$n-$term" "Line     1:" || return 1
    e2e_send "$n-$term" Escape
    e2e_wait_for "$n-$term" "after-the-viewer" || return 1
    rows=$(e2e_capture "$n-$term")
    [ "$(printf '%s\n' "$rows" | sed -n 25p)" = "after-the-viewer" ] || {
      echo "$term: the prompt is not alone on the last row:"; printf '%s\n' "$rows" | sed 's/^/  | /'; return 1; }
    [ "$(printf '%s\n' "$rows" | sed -n 1p | cut -c1-2)" = "==" ] || { echo "$term: the top row was written over"; return 1; }
    e2e_tmux kill-session -t "$n-$term" >/dev/null 2>&1
  done
}

e2e_case mouse_only_when_used mouse_only_when_used
e2e_case usage_pause_click usage_pause_click
e2e_case click_closing_help click_closing_help
e2e_case other_signals other_signals
e2e_case terminal_goes_away terminal_goes_away
e2e_case printer_that_never_reads printer_that_never_reads
e2e_case printer_that_goes_away printer_that_goes_away
e2e_case without_own_screen without_own_screen
e2e_finish
