#!/bin/bash
# The terminal backend on a real terminal: every bound key arrives as its key
# string, glyphs and colours come out right, and the terminal is back as it
# was after Esc, SIGTERM, SIGHUP, SIGINT, SIGQUIT, an abort and Ctrl-Z / fg.
# usage: terminal_restore.sh PATH-TO-term_probe
source "$(dirname "$0")/lib.sh"
PROBE=$1
e2e_init

start_probe() {
  e2e_start "$1" "PROBE_PID_FILE=$E2E_DIR/$1.pid $PROBE"
  e2e_wait_for "$1" "PROBE READY" || return 1
  e2e_wait_format "$1" '#{alternate_on}' 1
}

# key name (send-keys) and expected key string, one pair per line
KEYS='F1 0+59
F2 0+60
F3 0+61
F4 0+62
F5 0+63
F6 0+64
F7 0+65
F8 0+66
F9 0+67
F10 0+68
M-F1 0+104
Home 0+71
End 0+79
Up 0+72
Down 0+80
Left 0+75
Right 0+77
PPage 0+73
NPage 0+81
C-Left 0+115
C-Right 0+116
C-NPage 0+118
C-PPage 0+132
BTab 0+15
M-e 0+18
M-E 0+18
M-r 0+19
M-u 0+22
M-p 0+25
M-d 0+32
M-g 0+34
M-j 0+36
M-c 0+46
M-b 0+48
M-m 0+50
M-1 0+120
Tab 9
C-f 6
C-p 16
C-s 19
C-q 17
Enter 13
BSpace 8
C-h 8
IC 0+82
DC 0+83'

keys_and_esc() {
  local name=$1 n=0 key want
  start_probe "$name" || return 1
  e2e_wait_for "$name" "GLYPHS: ►◄↑↓→←╤╪" 2 || return 1
  while read -r key want; do
    n=$((n + 1))
    e2e_send "$name" "$key"
    e2e_wait_for "$name" "KEY $n: $want |" 5 || { echo "key $key"; return 1; }
  done <<< "$KEYS"
  # Typed text outside ASCII is a key of its UTF-8 bytes (195 169 for é); unknown sequences vanish.
  n=$((n + 1)); e2e_send_literal "$name" "é"; e2e_wait_for "$name" "KEY $n: 195169 |" || return 1
  e2e_send_hex "$name" 1b 5b 31 3b 39 50
  e2e_send_hex "$name" 1b 5b 49
  n=$((n + 1)); e2e_send_literal "$name" "x"; e2e_wait_for "$name" "KEY $n: 120 |" || return 1
  # The mouse: an SGR press at column 6, row 1, and a wheel notch down.
  e2e_send_hex "$name" 1b 5b 3c 30 3b 36 3b 31 4d
  e2e_wait_for "$name" "MOUSE L=1 R=0 held=1 at 1,6" || return 1
  e2e_send_hex "$name" 1b 5b 3c 36 35 3b 35 3b 35 4d
  n=$((n + 1)); e2e_wait_for "$name" "KEY $n: 0+80 |" || return 1
  colours_ok "$name" || return 1
  e2e_send "$name" Escape
  [ "$(e2e_wait_exit "$name")" = 0 ] || { echo "exit status not 0"; return 1; }
  e2e_wait_for "$name" "probe: done" || return 1
  e2e_check_restored "$name"
}

# The sixteen CGA colours come out as the ANSI colours of the CGA order.
colours_ok() {
  local row want="30 34 32 36 31 35 33 37 90 94 92 96 91 95 93 97" got
  row=$(e2e_capture_escapes "$1" | grep -a 'COLOURS:')
  got=$(printf '%s' "$row" | grep -aoE $'\e\\[[0-9;]*m#' | grep -oE '(3[0-7]|9[0-7])' | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || { echo "colours: got [$got] want [$want]"; return 1; }
}

by_signal() {
  local name=$1 signal=$2 status=$3
  start_probe "$name" || return 1
  kill -s "$signal" "$(cat "$E2E_DIR/$name.pid")"
  local code
  code=$(e2e_wait_exit "$name")
  [ "$code" = "$status" ] || { echo "exit status $code, wanted $status"; return 1; }
  e2e_check_restored "$name"
}

sigterm() { by_signal "$1" TERM 143; }
sighup() { by_signal "$1" HUP 129; }
sigquit() { by_signal "$1" QUIT 131; }

ctrl_c() {
  local name=$1
  start_probe "$name" || return 1
  e2e_send "$name" C-c
  [ "$(e2e_wait_exit "$name")" = 130 ] || { echo "exit status not 130"; return 1; }
  e2e_check_restored "$name"
}

abort_path() {
  local name=$1
  start_probe "$name" || return 1
  e2e_send_literal "$name" "!"
  [ "$(e2e_wait_exit "$name")" = 134 ] || { echo "exit status not 134"; return 1; }
  e2e_check_restored "$name"
}

ctrl_z_and_fg() {
  local name=$1
  e2e_start_shell "$name" || return 1
  e2e_run_in_shell "$name" "$PROBE"
  e2e_wait_for "$name" "PROBE READY" || return 1
  e2e_send "$name" Up
  e2e_wait_for "$name" "KEY 1: 0+72 |" || return 1
  e2e_send "$name" C-z
  e2e_wait_format "$name" '#{alternate_on}' 0 || return 1
  e2e_wait_for "$name" "Stopped" || return 1
  e2e_send_literal "$name" "fg"
  e2e_send "$name" Enter
  e2e_wait_format "$name" '#{alternate_on} #{keypad_cursor_flag} #{mouse_button_flag}' "1 1 1" || return 1
  e2e_wait_for "$name" "KEY 1: 0+72 |" || return 1
  e2e_send "$name" Down
  e2e_wait_for "$name" "KEY 2: 0+80 |" || return 1
  e2e_send "$name" Escape
  e2e_wait_for "$name" "probe: done" || return 1
  e2e_shell_job_ended "$name"
  local code; code=$(e2e_wait_exit "$name"); [ "$code" = 0 ] || { echo "exit status $code"; e2e_capture "$name" | grep -v "^ *$"; return 1; }
  e2e_check_restored "$name"
}

# A short terminal shows the status row on its last row; a resize redraws.
resize() {
  local name=$1
  start_probe "$name" || return 1
  e2e_tmux resize-window -t "$name" -x 70 -y 24
  e2e_wait_format "$name" '#{pane_height}' 24 || return 1
  e2e_wait_for "$name" "STATUS ROW" || return 1
  [ "$(e2e_capture "$name" | sed -n 24p)" = "STATUS ROW" ] || { echo "status row not on row 24"; return 1; }
  e2e_tmux resize-window -t "$name" -x 100 -y 30
  e2e_wait_format "$name" '#{pane_height}' 30 || return 1
  local end=$(( $(date +%s%N) + 5000000000 ))
  until [ "$(e2e_capture "$name" | sed -n 25p)" = "STATUS ROW" ]; do
    [ "$(date +%s%N)" -lt "$end" ] || { echo "status row not back on row 25"; return 1; }
    sleep 0.02
  done
  e2e_send "$name" Escape
  [ "$(e2e_wait_exit "$name")" = 0 ] || return 1
  e2e_check_restored "$name"
}

e2e_case keys_and_esc keys_and_esc
e2e_case resize resize
e2e_case sigterm sigterm
e2e_case sighup sighup
e2e_case sigquit sigquit
e2e_case ctrl_c ctrl_c
e2e_case abort abort_path
e2e_case ctrl_z_and_fg ctrl_z_and_fg
e2e_finish
