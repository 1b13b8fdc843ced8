#!/bin/bash
# What reaches the terminal, and when: a terminal type that shows no full
# screen gets the document with no byte acting on the terminal; names from
# outside on standard error likewise; output that fails is reported.
# usage: shown_text.sh PATH-TO-dolv-bare PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
BARE=$1
ATTACH=$2
e2e_init
# Applications may set tmux's buffers, so a document that tries it shows.
e2e_tmux set-option -g set-clipboard on

HOSTILE=$E2E_DIR/hostile
printf 'first line\r\n\033]52;c;SGVsbG8K\007\033]0;PWNED\007\033[?1049l\033P+q\033\\\r\nlast line\r\n' > "$E2E_DIR/hostile.txt"
"$ATTACH" --viewer "$BARE" "$E2E_DIR/hostile.txt" -o "$HOSTILE" >/dev/null 2>&1 || { echo "cannot attach"; exit 1; }

LONG=$E2E_DIR/long
seq -f "%.0f: a line of text long enough to make a large document" 1 15000 > "$E2E_DIR/long.txt"
"$ATTACH" --viewer "$BARE" "$E2E_DIR/long.txt" -o "$LONG" >/dev/null 2>&1 || { echo "cannot attach"; exit 1; }

# NAME TERM-VALUE: the text after the warning, shown, and acting on nothing.
unusable_terminal() {
  local n=$1 term=$2 title code
  e2e_tmux new-session -d -s "$n" -x 80 -y 25 "sleep 86400"
  title=$(e2e_format "$n" '#{pane_title}')
  e2e_tmux kill-session -t "$n"
  e2e_tmux new-session -d -s "$n" -x 80 -y 25 \
    "export LANG=C.UTF-8 LC_ALL=C.UTF-8; $term $HOSTILE; echo \$? > $E2E_DIR/$n.code; exec sleep 3600"
  e2e_wait_for "$n" "last line" || return 1
  code=$(e2e_wait_exit "$n") || return 1
  [ "$code" = 0 ] || { echo "exit status $code"; return 1; }
  e2e_capture "$n" | grep -qF '^[]52;c;SGVsbG8K^G^[]0;PWNED^G^[[?1049l^[P+q^[\' ||
    { echo "the escapes are not shown:"; e2e_capture "$n"; return 1; }
  [ "$(e2e_format "$n" '#{pane_title}')" = "$title" ] || { echo "the document set the title"; return 1; }
  [ -z "$(e2e_tmux list-buffers)" ] || { echo "the document set a tmux buffer: $(e2e_tmux list-buffers)"; return 1; }
  [ "$(e2e_format "$n" '#{alternate_on}')" = 0 ] || { echo "the alternate screen is on"; return 1; }
}

term_unset() { unusable_terminal "$1" "unset TERM;"; }
term_dumb() { unusable_terminal "$1" "TERM=dumb"; }
term_unknown() {
  # The unknown name itself holds a title sequence; the warning shows it.
  unusable_terminal "$1" "TERM=\$(printf 'no-such\\033]0;PWNED\\007') " || return 1
  e2e_capture "$1" | grep -qF "the terminal type 'no-such^[]0;PWNED^G' is unknown" ||
    { echo "no visible warning:"; e2e_capture "$1"; return 1; }
}

e2e_case term_unset term_unset
e2e_case term_dumb term_dumb
e2e_case term_unknown term_unknown

# NAME ROW TEXT: waits until row ROW of the pane holds TEXT.
wait_row() {
  local name=$1 row=$2 text=$3 end
  end=$(( $(date +%s%N) + 10 * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    e2e_capture "$name" | sed -n "${row}p" | grep -qF -- "$text" && return 0
    sleep 0.02
  done
  echo "timed out waiting for '$text' on row $row; the screen was:"
  e2e_capture "$name" | sed 's/^/  | /'
  return 1
}

# Back from 50 rows to 25, the terminal rows below the screen are blank (the
# first version's screen; fit_window.sh has the whole window's).
fifty_rows_back_to_25() {
  local n=$1 stale
  e2e_tmux new-session -d -s "$n" -x 80 -y 50 \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; $LONG /-FIT; exec sleep 3600"
  wait_row "$n" 25 "Line     1:" || return 1
  e2e_send "$n" M-e
  wait_row "$n" 50 "Line     1:" || return 1
  e2e_send "$n" M-e
  wait_row "$n" 25 "Line     1:" || return 1
  stale=$(e2e_capture "$n" | sed -n '26,50p' | grep -c .)
  [ "$stale" = 0 ] || { echo "$stale rows below the screen still show text:"; e2e_capture "$n" | sed -n '24,50p'; return 1; }
  e2e_send "$n" Escape
}

# A print to a FIFO whose reader reads nothing yet: the viewer waits in a
# write, and the "Copying" row is on the screen meanwhile.
copying_row_before_a_blocked_write() {
  local n=$1 fifo=$E2E_DIR/lpt1.fifo bytes
  bytes=$(stat -c %s "$E2E_DIR/long.txt")
  mkfifo "$fifo" || return 1
  exec 3<>"$fifo"  # the reader: holds the FIFO open, reads later
  e2e_tmux new-session -d -s "$n" -x 80 -y 25 \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 DOLV_LPT1=$fifo; $LONG; exec sleep 3600"
  wait_row "$n" 25 "Line     1:" || return 1
  e2e_send "$n" M-p
  e2e_wait_for "$n" "PRINT <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "f"
  wait_row "$n" 25 "Copying $bytes bytes to LPT1:" || return 1
  { cat "$E2E_DIR/long.txt"; printf '\f'; } > "$E2E_DIR/fifo.expected"
  timeout 20 head -c $((bytes + 1)) <&3 > "$E2E_DIR/fifo.out"
  exec 3<&-
  cmp -s "$E2E_DIR/fifo.out" "$E2E_DIR/fifo.expected" || { echo "the printer got other bytes"; return 1; }
  e2e_send "$n" Down
  wait_row "$n" 25 "Line     2:" || return 1
  e2e_send "$n" Escape
}

# Pager mode: a full disk is one line and status 1; a closed pipe is quiet.
pager_failures() {
  local code first
  "$HOSTILE" > /dev/full 2> "$E2E_DIR/full.err"
  code=$?
  [ "$code" = 1 ] || { echo "/dev/full: exit status $code"; return 1; }
  [ "$(cat "$E2E_DIR/full.err")" = "dolv: standard output: No space left on device" ] ||
    { echo "/dev/full: $(cat "$E2E_DIR/full.err")"; return 1; }
  # A text far larger than a pipe holds, so the viewer is still writing when head has gone.
  first=$( ( "$LONG" 2> "$E2E_DIR/pipe.err"; echo $? > "$E2E_DIR/pipe.code" ) | head -1 )
  [ "$first" = "1: a line of text long enough to make a large document" ] || { echo "head read '$first'"; return 1; }
  [ "$(cat "$E2E_DIR/pipe.code")" = 0 ] || { echo "closed pipe: exit status $(cat "$E2E_DIR/pipe.code")"; return 1; }
  [ ! -s "$E2E_DIR/pipe.err" ] || { echo "closed pipe: $(cat "$E2E_DIR/pipe.err")"; return 1; }
}
e2e_case pager_failures pager_failures
e2e_case fifty_rows_back_to_25 fifty_rows_back_to_25
e2e_case copying_row_before_a_blocked_write copying_row_before_a_blocked_write

e2e_finish
