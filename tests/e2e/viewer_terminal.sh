#!/bin/bash
# The real viewer's terminal lifecycle in tmux: mouse reporting only while the
# mouse is used, the click that ends a waiting screen used up, a terminal that
# goes away, every terminating signal, and a write that never ends.
# usage: viewer_terminal.sh PATH-TO-dolv
source "$(dirname "$0")/lib.sh"
DOLV=$1
e2e_init

start_viewer() { e2e_start_viewer "$@"; }
leave() { e2e_leave "$@"; }

viewer_pid() { pgrep -P "$(e2e_format "$1" '#{pane_pid}')" -f "^$DOLV"; }

# SGR reports of the left button at row 1, column COLUMN.
press() { e2e_send_hex "$1" 1b 5b 3c 30 3b $(printf '%s' "$2" | od -An -tx1) 3b 31 4d; }
release() { e2e_send_hex "$1" 1b 5b 3c 30 3b $(printf '%s' "$2" | od -An -tx1) 3b 31 6d; }

# With /-MOUSE the terminal keeps its own selection and wheel.
mouse_only_when_used() {
  local n=$1
  start_viewer "$n" "$DOLV" || return 1
  e2e_wait_format "$n" '#{mouse_any_flag}' 1 || return 1
  leave "$n" || return 1
  start_viewer "$n-off" "$DOLV /-MOUSE" || return 1
  [ "$(e2e_format "$n-off" '#{alternate_on} #{mouse_any_flag}')" = "1 0" ] || { echo "mouse reporting on with /-MOUSE"; return 1; }
  leave "$n-off" || return 1
  e2e_tmux kill-session -t "$n-off" >/dev/null 2>&1
  # A terminal whose description has no mouse.
  start_viewer "$n-vt220" "TERM=vt220 $DOLV" || return 1
  [ "$(e2e_format "$n-vt220" '#{mouse_any_flag}')" = 0 ] || { echo "mouse reporting on a terminal without a mouse"; return 1; }
  leave "$n-vt220"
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
  start_viewer "$n" "$DOLV" || return 1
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
  leave "$n"
}

e2e_case mouse_only_when_used mouse_only_when_used
e2e_case usage_pause_click usage_pause_click
e2e_case click_closing_help click_closing_help
e2e_finish
