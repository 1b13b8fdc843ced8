#!/bin/bash
# The real viewer in tmux with the keys a pager user presses first, presses
# made while nothing reads the mouse, and strings the terminal sends that are
# no key (a late colour reply), in the view and in a prompt.
# usage: pager_keys.sh PATH-TO-dolv
source "$(dirname "$0")/lib.sh"
DOLV=$1
e2e_init

viewer_pid() { pgrep -P "$(e2e_format "$1" '#{pane_pid}')" -f "^$DOLV"; }
status_row() { e2e_capture "$1" | tail -1; }

# wait_status_not NAME ROW: waits until the status row is no longer ROW.
wait_status_not() {
  local name=$1 row=$2 end
  end=$(( $(date +%s%N) + 10 * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    [ "$(status_row "$name")" != "$row" ] && return 0
    sleep 0.02
  done
  echo "the status row stayed '$row'"
  return 1
}

# send_and_see NAME KEY TEXT: KEY (a tmux key name) brings TEXT.
send_and_see() {
  e2e_send "$1" "$2"
  e2e_wait_for "$1" "$3" || { echo "after $2"; return 1; }
}

# Each moves as its twin: Space and b by pages, the others by lines.
moving_keys() {
  local n=$1 step
  e2e_start_viewer "$n" "$DOLV" || return 1
  for step in "Space|Line    21:" "b|Line     1:" "j|Line     2:" "Enter|Line     3:" "C-n|Line     4:" \
              "C-e|Line     5:" "k|Line     4:" "C-y|Line     3:" "C-k|Line     2:" "C-b|Line     1:"; do
    send_and_see "$n" "${step%%|*}" "${step#*|}" || return 1
  done
  # g and G keep the line prompt.
  e2e_send_literal "$n" "g"
  e2e_wait_for "$n" "Goto which line?" || return 1
  e2e_send_literal "$n" "30"
  send_and_see "$n" Enter "Line    30:" || return 1
  e2e_leave "$n"
}

# n and N repeat the search forward and backward; h and ? show help; q leaves.
search_help_and_quit() {
  local n=$1 start first code
  e2e_start_viewer "$n" "$DOLV" || return 1
  start=$(status_row "$n")
  e2e_send_literal "$n" "/"
  e2e_wait_for "$n" "Search for what character string?" || return 1
  e2e_send_literal "$n" "Alt-"
  e2e_send "$n" Enter
  wait_status_not "$n" "$start" || return 1
  first=$(status_row "$n")
  e2e_send_literal "$n" "n"
  wait_status_not "$n" "$first" || return 1
  e2e_send_literal "$n" "N"
  e2e_wait_for "$n" "$first" || return 1
  for key in h "?"; do
    e2e_send_literal "$n" "$key"
    e2e_wait_for "$n" "Press a key to return to document" || return 1
    e2e_send "$n" C-PPage
    e2e_wait_for "$n" "[F1=Help]" || return 1
  done
  [ "$(status_row "$n")" = "$first" ] || { echo "the help keys moved the view"; return 1; }
  e2e_send_literal "$n" "q"
  code=$(e2e_wait_exit "$n") || { echo "q did not leave"; return 1; }
  [ "$code" = 0 ] || { echo "exit status $code"; return 1; }
  e2e_check_restored "$n"
}

# SGR reports: press and release of the left button at row 1, column 52
# ([PgDn]), and of the right button at row 10, column 10.
left_click_pgdn() { e2e_send_hex "$1" 1b 5b 3c 30 3b 35 32 3b 31 4d 1b 5b 3c 30 3b 35 32 3b 31 6d; }
right_click() { e2e_send_hex "$1" 1b 5b 3c 32 3b 31 30 3b 31 30 4d 1b 5b 3c 32 3b 31 30 3b 31 30 6d; }

# A click while the ruler is shown does nothing, also once the ruler goes;
# a right click while a search is typed does not end the viewer after Enter.
presses_nothing_reads() {
  local n=$1 pid before
  e2e_start_viewer "$n" "$DOLV" || return 1
  pid=$(viewer_pid "$n")
  e2e_send "$n" M-r
  e2e_wait_for "$n" "1.0" || return 1
  before=$(e2e_rchar "$pid")
  left_click_pgdn "$n"
  e2e_wait_read "$pid" "$before" || return 1
  send_and_see "$n" M-r "[F1=Help]" || return 1
  send_and_see "$n" j "Line     2:" || { echo "the click paged once the ruler went"; return 1; }
  e2e_send_literal "$n" "/"
  e2e_wait_for "$n" "Search for what character string?" || return 1
  before=$(e2e_rchar "$pid")
  right_click "$n"
  e2e_wait_read "$pid" "$before" || return 1
  e2e_send_literal "$n" "THE MOUSE BAR"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "6. THE MOUSE BAR" || return 1
  before=$(status_row "$n")
  e2e_send_literal "$n" "k"
  wait_status_not "$n" "$before" || return 1
  [ -f "$E2E_DIR/$n.code" ] && { echo "the right click ended the viewer"; return 1; }
  e2e_leave "$n"
}

# ESC ] 11;rgb:0000/0000/0000 ESC \, as a terminal answers a colour query.
colour_reply() { e2e_send_hex "$1" 1b 5d 31 31 3b 72 67 62 3a 30 30 30 30 2f 30 30 30 30 2f 30 30 30 30 1b 5c; }
# ESC P 1 $ r 0 m ESC \, a status reply.
status_reply() { e2e_send_hex "$1" 1b 50 31 24 72 30 6d 1b 5c; }

late_replies() {
  local n=$1 pid before
  e2e_start_viewer "$n" "$DOLV" || return 1
  pid=$(viewer_pid "$n")
  before=$(e2e_rchar "$pid")
  colour_reply "$n"
  status_reply "$n"
  e2e_wait_read "$pid" "$before" || return 1
  e2e_capture "$n" | grep -qF "Goto which line?" && { echo "a reply opened the line prompt"; return 1; }
  send_and_see "$n" j "Line     2:" || return 1
  # In the line prompt the replies type nothing.
  e2e_send_literal "$n" "G"
  e2e_wait_for "$n" "Goto which line?" || return 1
  e2e_send_literal "$n" "1"
  before=$(e2e_rchar "$pid")
  colour_reply "$n"
  status_reply "$n"
  e2e_wait_read "$pid" "$before" || return 1
  e2e_send_literal "$n" "7"
  e2e_wait_for "$n" "Goto which line? 17" || return 1
  send_and_see "$n" Enter "Line    17:" || return 1
  e2e_leave "$n"
}

e2e_case keys_moving moving_keys
e2e_case keys_search_help_quit search_help_and_quit
e2e_case keys_presses_nothing_reads presses_nothing_reads
e2e_case keys_late_replies late_replies
e2e_finish
