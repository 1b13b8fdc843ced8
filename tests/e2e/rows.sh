#!/bin/bash
# The real viewer in tmux with real attached documents: every text row shows
# its line however long the lines are, scrolled right to their ends too, and a
# terminal shorter than the screen pages through every line.
# usage: rows.sh PATH-TO-dolv-bare PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
BARE=$1
ATTACH=$2
e2e_init

status_line() { printf 'Line %5d:' "$1"; }

# NAME FIRST LAST ROW-FROM: rows ROW-FROM on of the pane start (or, with
# "end", end) with the marks of lines FIRST to LAST, one line a row.
rows_show() {
  local name=$1 first=$2 last=$3 from=$4 where=$5 screen line r want got
  screen=$(e2e_capture "$name")
  for ((line = first; line <= last; line++)); do
    r=$((from + line - first))
    got=$(sed -n "${r}p" <<< "$screen")
    if [ "$where" = end ]; then
      want=$(printf '<end %04d>' "$line")
      [ "${got%"$want"}" != "$got" ] || { echo "row $r does not end with $want: '$got'"; return 1; }
    else
      want=$(printf '%04d:' "$line")
      [ "${got#"$want"}" != "$got" ] || { echo "row $r does not start with $want: '$got'"; return 1; }
    fi
  done
}

# 60 lines of 5999 bytes (the longest a line may be), each starting with its
# number and ending with a mark that holds it.
every_row_shows_its_line() {
  local n=$1 doc=$E2E_DIR/long.txt prog=$E2E_DIR/long
  awk 'BEGIN {
    for (i = 1; i <= 60; i++) {
      head = sprintf("%04d:", i); tail = sprintf("<end %04d>", i); body = ""
      while (length(body) < 5999 - length(head) - length(tail)) body = body sprintf("%c", 97 + (i + length(body)) % 26)
      print head body tail
    }
  }' > "$doc"
  "$ATTACH" --viewer "$BARE" "$doc" -o "$prog" || return 1
  e2e_start "$n" "$prog"
  e2e_wait_for "$n" "$(status_line 1)" || return 1
  rows_show "$n" 1 23 2 start || return 1
  # A key, the status text it leads to (_ for a blank), and the lines the rows then show.
  local key status first last where
  while read -r key status first last where; do
    e2e_send "$n" "$key"
    e2e_wait_for "$n" "${status//_/ }" || return 1
    rows_show "$n" "$first" "$last" 2 "$where" || return 1
  done <<'KEYS'
C-Right Col_5920:5999 1 23 end
End Line____40: 40 60 end
C-Left Col____1:5999 40 60 start
KEYS
  e2e_send "$n" Escape
  [ "$(e2e_wait_exit "$n")" = 0 ]
}

# 100 short lines on a terminal of 15 rows: 13 text rows are seen, so PgDn
# moves 10 lines and no line is skipped; the copy of the screen's lines holds
# the 13 lines seen. Back at 25 rows PgDn moves 20 lines again.
short_terminal_pages_through_every_line() {
  local n=$1 doc=$E2E_DIR/numbered.txt prog=$E2E_DIR/numbered top seen line
  for ((line = 1; line <= 100; line++)); do printf '%04d: line %d\n' "$line" "$line"; done > "$doc"
  "$ATTACH" --viewer "$BARE" "$doc" -o "$prog" || return 1
  e2e_start "$n" "cd $E2E_DIR && $prog"
  e2e_wait_for "$n" "$(status_line 1)" || return 1
  e2e_tmux resize-window -t "$n" -x 60 -y 15
  e2e_wait_format "$n" '#{pane_height}' 15 || return 1
  # The status line on the terminal's last row.
  local end=$(($(date +%s) + 10))
  until e2e_capture "$n" | sed -n 15p | grep -qF "$(status_line 1)"; do
    [ "$(date +%s)" -lt "$end" ] || { echo "no status line on row 15"; e2e_capture "$n"; return 1; }
    sleep 0.02
  done
  seen=""
  for ((top = 1; top <= 91; top += 10)); do
    e2e_wait_for "$n" "$(status_line "$top")" || return 1
    seen+=$(e2e_capture "$n" | sed -n '2,14p' | cut -c1-4)$'\n'
    e2e_send "$n" NPage
  done
  # From line 91 PgDn is refused: line 100 is on the screen.
  e2e_send "$n" Down
  e2e_wait_for "$n" "$(status_line 92)" || return 1
  for ((line = 1; line <= 100; line++)); do
    grep -qx "$(printf '%04d' "$line")" <<< "$seen" || { echo "line $line was never seen"; return 1; }
  done
  e2e_send "$n" End
  e2e_wait_for "$n" "$(status_line 90)" || return 1
  rows_show "$n" 90 100 2 start || return 1
  e2e_send "$n" Home
  e2e_wait_for "$n" "$(status_line 1)" || return 1
  e2e_send "$n" M-d
  e2e_wait_for "$n" "COPY <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "s"
  e2e_wait_for "$n" "Enter file name to write to?" || return 1
  e2e_send_literal "$n" "screen.txt"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "bytes to" || return 1
  head -13 "$doc" > "$E2E_DIR/screen.expected"
  e2e_wait_same "$E2E_DIR/screen.txt" "$E2E_DIR/screen.expected" ||
    { echo "the copy is not the 13 lines seen:"; head -20 "$E2E_DIR/screen.txt"; return 1; }
  e2e_tmux resize-window -t "$n" -x 80 -y 25
  e2e_wait_format "$n" '#{pane_height}' 25 || return 1
  e2e_send "$n" NPage
  e2e_wait_for "$n" "$(status_line 21)" || return 1
  e2e_send "$n" Escape
  [ "$(e2e_wait_exit "$n")" = 0 ] && e2e_check_restored "$n"
}

e2e_case every_row_shows_its_line every_row_shows_its_line
e2e_case short_terminal_pages_through_every_line short_terminal_pages_through_every_line
e2e_finish
