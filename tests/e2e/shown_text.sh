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

# Pager mode: a full disk is one line and status 1; a closed pipe is quiet.
pager_failures() {
  local code first
  "$HOSTILE" > /dev/full 2> "$E2E_DIR/full.err"
  code=$?
  [ "$code" = 1 ] || { echo "/dev/full: exit status $code"; return 1; }
  [ "$(cat "$E2E_DIR/full.err")" = "dolv: standard output: No space left on device" ] ||
    { echo "/dev/full: $(cat "$E2E_DIR/full.err")"; return 1; }
  # A text far larger than a pipe holds, so the viewer is still writing when head has gone.
  seq -f "%.0f: a line of text long enough to make a large document" 1 15000 > "$E2E_DIR/long.txt"
  "$ATTACH" --viewer "$BARE" "$E2E_DIR/long.txt" -o "$E2E_DIR/long" >/dev/null 2>&1 || return 1
  first=$( ( "$E2E_DIR/long" 2> "$E2E_DIR/pipe.err"; echo $? > "$E2E_DIR/pipe.code" ) | head -1 )
  [ "$first" = "1: a line of text long enough to make a large document" ] || { echo "head read '$first'"; return 1; }
  [ "$(cat "$E2E_DIR/pipe.code")" = 0 ] || { echo "closed pipe: exit status $(cat "$E2E_DIR/pipe.code")"; return 1; }
  [ ! -s "$E2E_DIR/pipe.err" ] || { echo "closed pipe: $(cat "$E2E_DIR/pipe.err")"; return 1; }
}
e2e_case pager_failures pager_failures

e2e_finish
