#!/bin/bash
# The real viewer in tmux: first screen, scrolling, search, help, copy and
# print, the mouse bar, the usage screen, damaged programs, hostile bytes,
# and the terminal back as it was after every way out.
# usage: viewer.sh PATH-TO-dolv PATH-TO-dolv-attach PATH-TO-guide.txt
source "$(dirname "$0")/lib.sh"
DOLV=$1
ATTACH=$2
GUIDE=$3
e2e_init

first_screen_and_scrolling() {
  local n=$1
  e2e_start_viewer "$n" "$DOLV" || return 1
  e2e_capture "$n" | head -1 | grep -qF "== [F1=Help] [Esc] [Alt-M]" || { echo "no button bar"; return 1; }
  e2e_send "$n" Down
  e2e_wait_for "$n" "Line     2:" || return 1
  e2e_send "$n" NPage
  e2e_wait_for "$n" "Line    22:" || return 1
  e2e_send "$n" End
  e2e_send "$n" Home
  e2e_wait_for "$n" "Line     1:" || return 1
  e2e_send_literal "$n" "G"
  e2e_wait_for "$n" "Goto which line?" || return 1
  e2e_send_literal "$n" "100"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "Line   100:" || return 1
  e2e_leave "$n"
}

search_and_help() {
  local n=$1
  e2e_start_viewer "$n" "$DOLV" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "Search for what character string?" || return 1
  e2e_send_literal "$n" "exit to come back"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "type exit to come back" || return 1
  e2e_send_literal "$n" "/"
  e2e_send_literal "$n" "no such text anywhere"
  e2e_send "$n" Enter
  e2e_wait_for "$n" 'String "no such text anywhere" not found' || return 1
  e2e_send "$n" F1
  e2e_wait_for "$n" "Press a key to return to document" || return 1
  e2e_capture "$n" | grep -qF 'Last search text was "no such text anywhere", found at line 1' || { echo "help lacks the search"; return 1; }
  e2e_send "$n" Down
  e2e_wait_for "$n" "[F1=Help]" || return 1
  e2e_leave "$n"
}

copy_and_print() {
  local n=$1 out=$E2E_DIR/copy.txt lpt=$E2E_DIR/lpt1.bin
  e2e_start_viewer "$n" "cd $E2E_DIR && DOLV_LPT1=$lpt $DOLV" || return 1
  e2e_send "$n" M-d
  e2e_wait_for "$n" "COPY <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "Enter file name to write to?" || return 1
  e2e_send_literal "$n" "copy.txt"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "bytes to $out" || return 1
  e2e_wait_same "$out" "$GUIDE" || { echo "copy differs from the guide"; return 1; }
  e2e_send "$n" M-p
  e2e_wait_for "$n" "PRINT <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "bytes to LPT1:" || return 1
  { cat "$GUIDE"; printf '\f'; } > "$E2E_DIR/lpt1.expected"
  e2e_wait_same "$lpt" "$E2E_DIR/lpt1.expected" || { echo "printer output differs"; return 1; }
  e2e_leave "$n"
}

# The copy lands where the name was typed: sub/ beside Sub/ is sub/, and a
# missing long directory never stands for another of the same 8.3 form.
copy_where_typed() {
  local n=$1 d=$E2E_DIR/typed
  mkdir -p "$d/Sub" "$d/sub" "$d/c1/longdirectoryA" || return 1
  echo OLD > "$d/Sub/out.txt"
  echo OLD > "$d/c1/longdirectoryA/out.txt"
  e2e_start_viewer "$n" "cd $d && $DOLV" || return 1
  e2e_send "$n" M-d
  e2e_wait_for "$n" "COPY <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "Enter file name to write to?" || return 1
  e2e_send_literal "$n" "sub/out.txt"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "bytes to $d/sub/out.txt" || return 1
  e2e_capture "$n" | grep -qF "File already exists" && { echo "asked about another file"; return 1; }
  e2e_wait_same "$d/sub/out.txt" "$GUIDE" || { echo "sub/out.txt is not the copy"; return 1; }
  [ "$(cat "$d/Sub/out.txt")" = OLD ] || { echo "Sub/out.txt was replaced"; return 1; }
  e2e_send "$n" M-d
  e2e_wait_for "$n" "COPY <F>ile or <S>creen" || return 1
  e2e_send_literal "$n" "f"
  e2e_wait_for "$n" "Enter file name to write to?" || return 1
  e2e_send_literal "$n" "c1/longdirectoryB/out.txt"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "Invalid file name; try Alt-C again with new name" || return 1
  [ "$(cat "$d/c1/longdirectoryA/out.txt")" = OLD ] || { echo "longdirectoryA/out.txt was replaced"; return 1; }
  [ ! -e "$d/c1/longdirectoryB" ] || { echo "longdirectoryB was made"; return 1; }
  e2e_send "$n" Down
  e2e_wait_for "$n" "[F1=Help]" || return 1
  e2e_leave "$n"
}

mouse_bar() {
  local n=$1
  e2e_start_viewer "$n" "$DOLV" || return 1
  # SGR press and release of the left button on [PgDn] (row 1, column 52).
  e2e_send_hex "$n" 1b 5b 3c 30 3b 35 32 3b 31 4d 1b 5b 3c 30 3b 35 32 3b 31 6d
  e2e_wait_for "$n" "Line    21:" || return 1
  # The wheel down acts as Down.
  e2e_send_hex "$n" 1b 5b 3c 36 35 3b 31 30 3b 31 30 4d
  e2e_wait_for "$n" "Line    22:" || return 1
  # A right click leaves.
  e2e_send_hex "$n" 1b 5b 3c 32 3b 31 30 3b 31 30 4d
  local code
  code=$(e2e_wait_exit "$n") || { echo "right click did not leave"; return 1; }
  [ "$code" = 0 ] && e2e_check_restored "$n"
}

usage_screen() {
  local n=$1 code
  e2e_start "$n" "$DOLV /nonsense"
  e2e_wait_for "$n" "-- more -- -- press any key, Esc to abort" || return 1
  e2e_capture "$n" | grep -qF 'Unexpected parameter "/nonsense"' || { echo "no parameter line"; return 1; }
  e2e_send "$n" Escape
  e2e_wait_for "$n" "Escape pressed.  Aborting..." || return 1
  code=$(e2e_wait_exit "$n") || return 1
  [ "$code" = 0 ] || { echo "exit status $code"; return 1; }
  e2e_check_restored "$n"
}

signals_restore() {
  local n=$1 code
  e2e_start_viewer "$n" "$DOLV" || return 1
  e2e_send "$n" C-c
  code=$(e2e_wait_exit "$n") || return 1
  [ "$code" = 130 ] || { echo "exit status $code after Ctrl-C"; return 1; }
  e2e_check_restored "$n"
}

hostile_bytes() {
  local n=$1 doc=$E2E_DIR/hostile.txt prog=$E2E_DIR/hostile title
  printf 'plain line\r\n\033]0;PWNED\007\033[2J\033[?1049l\033]52;c;cHduZWQ=\007tail\r\n' > "$doc"
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" || return 1
  title=$(e2e_format "$n" '#{pane_title}' 2>/dev/null)
  e2e_start_viewer "$n" "$prog" || return 1
  e2e_wait_for "$n" "plain line" || return 1
  e2e_capture "$n" | grep -qF "tail" || { echo "text after the escapes is gone"; return 1; }
  [ "$(e2e_format "$n" '#{pane_title}')" != "PWNED" ] || { echo "the document set the title"; return 1; }
  [ "$(e2e_format "$n" '#{alternate_on}')" = 1 ] || { echo "the document left the alternate screen"; return 1; }
  e2e_leave "$n"
}

damaged_program() {
  local n=$1 prog=$E2E_DIR/damaged code
  # Cut inside the attached blocks: the chain then runs past the end of the file.
  cp "$DOLV" "$prog"
  truncate -s $(( $(stat -c %s "$(dirname "$DOLV")/dolv-bare") + 10 )) "$prog"
  e2e_start "$n" "$prog 2> $E2E_DIR/damaged.err"
  code=$(e2e_wait_exit "$n") || return 1
  [ "$code" = 1 ] || { echo "exit status $code"; return 1; }
  [ "$(wc -l < "$E2E_DIR/damaged.err")" = 1 ] || { echo "not one line:"; cat "$E2E_DIR/damaged.err"; return 1; }
  grep -q "^dolv: .*damaged" "$E2E_DIR/damaged.err" || { cat "$E2E_DIR/damaged.err"; return 1; }
  e2e_check_restored "$n"
}

# The first version's screen modes (fit_window.sh has the whole window's).
screen_sizes() {
  local n=$1
  e2e_start_viewer "$n" "$DOLV /-FIT" || return 1
  e2e_tmux resize-window -t "$n" -x 80 -y 50
  e2e_send "$n" M-e
  e2e_wait_for "$n" "Line     1:" || return 1
  [ "$(e2e_capture "$n" | sed -n 50p | grep -c 'Line     1:')" = 1 ] || { echo "no status line on row 50"; return 1; }
  e2e_send "$n" NPage
  e2e_wait_for "$n" "Line    46:" || return 1
  e2e_send "$n" M-e
  e2e_wait_for "$n" "Line    46:" || return 1
  [ "$(e2e_capture "$n" | sed -n 25p | grep -c 'Line    46:')" = 1 ] || { echo "no status line on row 25"; return 1; }
  # A terminal shorter than the screen keeps the status line on its last row.
  e2e_tmux resize-window -t "$n" -x 70 -y 20
  e2e_wait_for "$n" "Line    46:" || return 1
  [ "$(e2e_capture "$n" | sed -n 20p | grep -c 'Line    46:')" = 1 ] || { echo "no status line on row 20"; return 1; }
  e2e_tmux resize-window -t "$n" -x 80 -y 25
  e2e_leave "$n"
}

command_shell() {
  local n=$1
  # Standard input redirected: the shell still gets the terminal.
  e2e_start_viewer "$n" "SHELL=/bin/sh $DOLV < /dev/null" || return 1
  e2e_send "$n" NPage
  e2e_wait_for "$n" "Line    21:" || return 1
  e2e_send "$n" M-g
  e2e_wait_for "$n" "Type exit to return to DOLV" || return 1
  e2e_wait_format "$n" '#{alternate_on}' 0 || return 1
  e2e_send_literal "$n" 'test -t 0 && test -t 2 && echo shell-on-tty-$((6 * 7))'
  e2e_send "$n" Enter
  e2e_wait_for "$n" "shell-on-tty-42" || return 1
  e2e_send_literal "$n" "exit"
  e2e_send "$n" Enter
  e2e_wait_for "$n" "Line    21:" || return 1
  e2e_wait_format "$n" '#{alternate_on}' 1 || return 1
  e2e_send "$n" Down
  e2e_wait_for "$n" "Line    22:" || return 1
  e2e_leave "$n"
}

logo_screen() {
  local n=$1 logo=$E2E_DIR/logo.txt prog=$E2E_DIR/with-logo
  # Three lines on three rows, and a closing colour setting to 00 that the
  # viewer would refuse if it were written.
  printf '\\c1FWelcome to the logo\n\\c4Esecond row\nthird row\\c00\n' > "$logo"
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" --logo "$logo" "$GUIDE" -o "$prog" || return 1
  e2e_start "$n" "$prog"
  e2e_wait_for "$n" "Press a key to continue, Esc to quit" || return 1
  e2e_capture "$n" | head -3 | tr '\n' '|' | grep -qF "Welcome to the logo|second row|third row|" ||
    { echo "logo rows: $(e2e_capture "$n" | head -4 | tr '\n' '|')"; return 1; }
  e2e_send "$n" Enter
  e2e_wait_for "$n" "Line     1:" || return 1
  e2e_leave "$n"
}

# A UTF-8 text with tabs: shown in code page 437 with its tabs expanded, and
# a word typed in the UTF-8 terminal is found; q leaves like Esc.
real_text() {
  local n=$1 doc=$E2E_DIR/real.txt prog=$E2E_DIR/real code
  { printf 'all:\n\tcc -o x x.c\n'; seq 3 39; printf '# Caf\303\251 \342\200\224 \342\200\234quoted\342\200\235\n'; } > "$doc"
  "$ATTACH" --cp437 --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" 2>/dev/null || return 1
  e2e_start_viewer "$n" "$prog" || return 1
  e2e_capture "$n" | grep -qx '        cc -o x x.c' || { echo "tab not expanded"; return 1; }
  e2e_send_literal "$n" "/"
  e2e_wait_for "$n" "Search for what character string?" || return 1
  e2e_send_literal "$n" "Café"
  e2e_send "$n" Enter
  # Found on line 40, shown on the fourth text row.
  e2e_wait_for "$n" "Line    37:" || { echo "Café not found"; return 1; }
  e2e_capture "$n" | sed -n 5p | grep -qxF '# Café - "quoted"' || { echo "not in code page 437: $(e2e_capture "$n" | sed -n 5p)"; return 1; }
  e2e_send_literal "$n" "q"
  code=$(e2e_wait_exit "$n") || { echo "q did not leave"; return 1; }
  [ "$code" = 0 ] || { echo "exit status $code"; return 1; }
  e2e_check_restored "$n"
}

# A UTF-8 text searched as typed: exact and ignoring case, in Polish, Greek
# and Japanese, each found where the screen shows it; a failed search says
# what was typed.
utf8_search() {
  local n=$1 doc=$E2E_DIR/utf8.txt prog=$E2E_DIR/utf8
  { seq 1 29; echo 'Port w Gdańsku'; seq 31 49; echo 'ΑΘΉΝΑ και Αθήνα'; seq 51 69; echo '東京と日本'; } > "$doc"
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" 2>/dev/null || return 1
  e2e_start_viewer "$n" "$prog" || return 1
  local key text line
  while read -r key text line; do
    e2e_send_literal "$n" "$key"
    e2e_wait_for "$n" "Search for what character string?" || return 1
    e2e_send_literal "$n" "$text"
    e2e_send "$n" Enter
    # The found line on the fourth text row.
    e2e_wait_for "$n" "Line    $((line - 3)):" || { echo "$key$text not found"; return 1; }
  done <<'KEYS'
/ Gdańsk 30
F αθήνα 50
f 日本 70
KEYS
  e2e_send_literal "$n" "/"
  e2e_wait_for "$n" "Search for what character string?" || return 1
  e2e_send_literal "$n" "Gdańskx"
  e2e_send "$n" Enter
  e2e_wait_for "$n" 'String "Gdańskx" not found' || return 1
  e2e_leave "$n"
  # A Latin-1 text (the line of ed's AUTHORS), found by its letters typed in UTF-8.
  { seq 1 29; printf 'by Fran\347ois Pinard.\n'; } > "$doc"
  "$ATTACH" --viewer "$(dirname "$DOLV")/dolv-bare" "$doc" -o "$prog" 2>/dev/null || return 1
  e2e_start_viewer "$n-latin1" "$prog" || return 1
  e2e_send_literal "$n-latin1" "F"
  e2e_wait_for "$n-latin1" "Search for what character string?" || return 1
  e2e_send_literal "$n-latin1" "FRANÇOIS"
  e2e_send "$n-latin1" Enter
  e2e_wait_for "$n-latin1" "Line    27:" || { echo "FRANÇOIS not found"; return 1; }
  e2e_capture "$n-latin1" | grep -qxF 'by François Pinard.' || { echo "not shown as Latin-1"; return 1; }
  e2e_leave "$n-latin1"
}

# NO_COLOR: the terminal's own colours, no background set anywhere, the
# status line in reverse video.
no_color() {
  local n=$1 screen
  e2e_start_viewer "$n" "NO_COLOR=1 $DOLV" || return 1
  screen=$(e2e_capture_escapes "$n")
  printf '%s\n' "$screen" | tail -1 | grep -q $'\033\[7m==' || { echo "status line not reversed"; return 1; }
  if printf '%s' "$screen" | grep -qE $'\033\\[[0-9;]*(3[0-7]|4[0-7]|38;|48;)'; then
    echo "a colour was set: $(printf '%s' "$screen" | grep -oE $'\033\\[[0-9;]*m' | sort -u | tr '\033' 'E' | tr '\n' ' ')"
    return 1
  fi
  e2e_leave "$n"
}

fatal_signals() {
  local n=$1 sig code want
  for sig in TERM HUP QUIT ABRT SEGV; do
    e2e_start_viewer "$n-$sig" "$DOLV" || return 1
    # The viewer is the child of this pane's shell; other tests may run
    # another copy of the same program at the same time.
    kill -s "$sig" "$(pgrep -P "$(e2e_format "$n-$sig" '#{pane_pid}')" -f "^$DOLV\$")" || return 1
    code=$(e2e_wait_exit "$n-$sig") || return 1
    want=$((128 + $(kill -l "$sig")))
    [ "$code" = "$want" ] || { echo "SIG$sig: exit status $code, not $want"; return 1; }
    e2e_check_restored "$n-$sig" || return 1
    e2e_tmux kill-session -t "$n-$sig" >/dev/null 2>&1
  done
}

scrolled_screen_matches_a_fresh_one() {
  local n=$1 a b
  e2e_start_viewer "$n" "$DOLV" || return 1
  local key
  for key in Down Down Down NPage Down Up Up Down Up PPage Down Down Down Up; do e2e_send "$n" "$key"; done
  e2e_wait_for "$n" "Line     5:" || return 1
  a=$(e2e_capture_escapes "$n")
  e2e_start "$n-fresh" "$DOLV /5"
  e2e_wait_for "$n-fresh" "Line     5:" || return 1
  b=$(e2e_capture_escapes "$n-fresh")
  e2e_send "$n-fresh" Escape
  [ "$a" = "$b" ] || { echo "the scrolled screen differs from a fresh one:"; diff <(echo "$a") <(echo "$b") | head -20; return 1; }
  e2e_leave "$n"
}

# A resize between the two halves of a key's sequence: the key still
# arrives whole, and its ESC never ends the viewer as the Esc key would.
resize_inside_a_key() {
  local n=$1 pid before
  e2e_start_viewer "$n" env ESCDELAY=1000 "$DOLV" || return 1
  pid=$(pgrep -P "$(e2e_format "$n" '#{pane_pid}')" -f "^$DOLV\$") || return 1
  before=$(e2e_rchar "$pid") || return 1
  e2e_send_hex "$n" 1b
  # Nothing on the screen tells that the ESC was read: the viewer has read
  # it once it waits again, for the rest of the key (well inside the escape
  # delay of one second).
  e2e_wait_read "$pid" "$before" 1 || return 1
  kill -s WINCH "$pid" || return 1
  e2e_send_hex "$n" 5b 42
  e2e_wait_for "$n" "Line     2:" || return 1
  e2e_leave "$n"
}

e2e_case first_screen_and_scrolling first_screen_and_scrolling
e2e_case resize_inside_a_key resize_inside_a_key
e2e_case scrolled_screen_matches_a_fresh_one scrolled_screen_matches_a_fresh_one
e2e_case search_and_help search_and_help
e2e_case copy_and_print copy_and_print
e2e_case copy_where_typed copy_where_typed
e2e_case mouse_bar mouse_bar
e2e_case usage_screen usage_screen
e2e_case signals_restore signals_restore
e2e_case hostile_bytes hostile_bytes
e2e_case damaged_program damaged_program
e2e_case screen_sizes screen_sizes
e2e_case command_shell command_shell
e2e_case logo_screen logo_screen
e2e_case fatal_signals fatal_signals
e2e_case real_text real_text
e2e_case utf8_search utf8_search
e2e_case no_color no_color

# Not a terminal: the document text, unchanged.
pager() {
  "$DOLV" > "$E2E_DIR/pager.out" 2> "$E2E_DIR/pager.err" && cmp -s "$E2E_DIR/pager.out" "$GUIDE" && [ ! -s "$E2E_DIR/pager.err" ]
}
e2e_case pager pager
e2e_finish
