#!/bin/bash
# A copy writes the lines as they are in the text, line ends included: the
# whole copy of a text is the text, whatever its line ends, and a marked range
# ends with its last line's own line end.
# usage: copy_line_ends.sh PATH-TO-dolv-bare PATH-TO-dolv-attach
source "$(dirname "$0")/lib.sh"
BARE=$1
ATTACH=$2
e2e_init

# NAME BYTES: a text with those bytes, its program, and a directory to copy into.
make_text() {
  printf "$2" > "$E2E_DIR/$1.txt"
  "$ATTACH" --viewer "$BARE" "$E2E_DIR/$1.txt" -o "$E2E_DIR/$1" >/dev/null 2>&1 || { echo "cannot attach $1"; exit 1; }
  mkdir -p "$E2E_DIR/$1.out"
}
make_text crlf 'a\r\nb\r\nc\r\nd\r\n'
make_text cr 'a\rb\rc\rd\r'
make_text mixed 'a\nb\r\nc\rd'

# NAME: Alt-D, F, a file name: the file is the text.
whole_copy() {
  local name=$1 text=${1%-whole}
  e2e_start_viewer "$name" "cd $E2E_DIR/$text.out && $E2E_DIR/$text" || return 1
  e2e_send "$name" M-d && e2e_wait_for "$name" "(F, S, or Esc)?" || return 1
  e2e_send "$name" f && e2e_wait_for "$name" "Enter file name to write to?" || return 1
  e2e_send_literal "$name" all.txt && e2e_send "$name" Enter
  e2e_wait_same "$E2E_DIR/$text.out/all.txt" "$E2E_DIR/$text.txt" ||
    { echo "copy differs: $(od -c "$E2E_DIR/$text.out/all.txt" | head -2)"; return 1; }
  e2e_leave "$name"
}

# Lines 1 and 2 of the CR LF text marked and copied: both with their CR LF.
marked_copy() {
  local name=$1 out=$E2E_DIR/crlf.out/m.txt
  e2e_start_viewer "$name" "cd $E2E_DIR/crlf.out && $E2E_DIR/crlf" || return 1
  e2e_send "$name" M-m Down M-m M-c && e2e_wait_for "$name" "(F, M, S, or Esc)?" || return 1
  e2e_send "$name" m && e2e_wait_for "$name" "Enter file name to write to?" || return 1
  e2e_send_literal "$name" m.txt && e2e_send "$name" Enter
  printf 'a\r\nb\r\n' > "$E2E_DIR/m.expected"
  e2e_wait_same "$out" "$E2E_DIR/m.expected" ||
    { echo "marked copy differs: $(od -c "$out" | head -2)"; return 1; }
  e2e_leave "$name"
}

e2e_case crlf-whole whole_copy
e2e_case cr-whole whole_copy
e2e_case mixed-whole whole_copy
e2e_case crlf-marked marked_copy
e2e_finish
