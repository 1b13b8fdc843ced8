# Shell library for end-to-end tests in tmux. Source it, call e2e_init, then
# start programs with e2e_start (a non-interactive sh, which, unlike bash,
# does not repair the tty after a child dies, so a broken exit shows) or
# e2e_start_shell (an interactive bash, for job control), type with e2e_send
# and friends, wait for text with e2e_wait_for, and finish with e2e_finish,
# which prints "N passed, M failed" and sets the exit status.
#
# A test whose tools are missing is skipped, and fails under CI
# (e2e_require). Every test uses its own tmux server (-L, -f /dev/null),
# 80 x 25, TERM=tmux-256color and LANG=C.UTF-8. No fixed sleeps: waits poll
# the pane, or what the kernel shows of a process (e2e_wait_read), until a
# deadline.

E2E_PASSED=0
E2E_FAILED=0

# Under CI (CI=true, or DOLV_CI=1, which .ci/run sets) every tool a test needs
# must be there: a test that skipped there would pass without testing.
e2e_under_ci() { [ "${CI:-}" = true ] || [ -n "${DOLV_CI:-}" ]; }

# e2e_cannot_run REASON: ends the test, skipped (77, which ctest shows as
# such) on a developer's machine, failed under CI.
e2e_cannot_run() {
  if e2e_under_ci; then
    echo "FAIL: $1 (under CI nothing is skipped)"
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}

# e2e_require TOOL...: each tool is installed, or the test cannot run.
e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || e2e_cannot_run "$tool is not installed"
  done
}

e2e_init() {
  e2e_require tmux
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dolv-e2e.XXXXXX")
  E2E_SOCKET="dolv-e2e-$$-$RANDOM"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  trap e2e_cleanup EXIT
  # One session that lives as long as the test keeps the server running: a
  # server whose last session ends shuts down, and a case starting just then
  # would reach the dying server and lose its session.
  e2e_tmux new-session -d -s e2e-keepalive -x 80 -y 25 "sleep 86400"
}

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" -f /dev/null kill-server >/dev/null 2>&1
  [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# e2e_start NAME COMMAND: runs COMMAND (a shell command line) in a new 80 x 25
# session NAME under sh. Records the tty modes before and after and the exit
# status in $E2E_DIR/NAME.{before,after,code}.
e2e_start() {
  local name=$1 cmd=$2 d=$E2E_DIR
  e2e_tmux new-session -d -s "$name" -x 80 -y 25 \
    "export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; trap : INT; stty -g > $d/$name.before; $cmd; echo \$? > $d/$name.code.tmp; stty -g > $d/$name.after; mv $d/$name.code.tmp $d/$name.code; exec sleep 3600"
}

# e2e_start_shell NAME: an interactive bash with job control in session NAME.
e2e_start_shell() {
  local name=$1
  e2e_tmux new-session -d -s "$name" -x 80 -y 25 \
    "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='e2e\$ ' bash --norc --noprofile -i"
  e2e_wait_for "$name" 'e2e$'
}

# e2e_run_in_shell NAME COMMAND: runs COMMAND as a job of the interactive
# shell of NAME (so Ctrl-Z stops it alone). Once it has ended,
# e2e_shell_job_ended NAME writes the same records as e2e_start.
e2e_run_in_shell() {
  local name=$1 cmd=$2 d=$E2E_DIR
  e2e_tmux send-keys -t "$name" -l "stty -g > $d/$name.before"
  e2e_tmux send-keys -t "$name" Enter
  e2e_tmux send-keys -t "$name" -l "$cmd"
  e2e_tmux send-keys -t "$name" Enter
}

e2e_shell_job_ended() {
  local name=$1 d=$E2E_DIR
  e2e_tmux send-keys -t "$name" -l "echo \$? > $d/$name.code.tmp; stty -g > $d/$name.after; mv $d/$name.code.tmp $d/$name.code"
  e2e_tmux send-keys -t "$name" Enter
}

e2e_send() { local name=$1; shift; e2e_tmux send-keys -t "$name" "$@"; }
e2e_send_literal() { e2e_tmux send-keys -t "$1" -l "$2"; }
e2e_send_hex() { local name=$1; shift; e2e_tmux send-keys -t "$name" -H "$@"; }
e2e_capture() { e2e_tmux capture-pane -p -t "$1"; }
e2e_capture_escapes() { e2e_tmux capture-pane -p -e -t "$1"; }
e2e_format() { e2e_tmux display-message -p -t "$1" "$2"; }

# e2e_wait_for NAME TEXT [SECONDS]: waits until the pane shows TEXT (a fixed
# string). On time-out prints the screen and fails.
e2e_wait_for() {
  local name=$1 text=$2 limit=${3:-10} end
  end=$(( $(date +%s%N) + limit * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    e2e_capture "$name" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.02
  done
  echo "timed out waiting for '$text' in $name; the screen was:"
  e2e_capture "$name" | sed 's/^/  | /'
  return 1
}

# e2e_wait_same FILE EXPECTED [SECONDS]: waits until FILE holds the bytes of
# EXPECTED, as a copy does once it has ended (the viewer shows its "Copying"
# row before the writes start).
e2e_wait_same() {
  local end=$(( $(date +%s%N) + ${3:-10} * 1000000000 ))
  until cmp -s "$1" "$2"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.02
  done
}

# e2e_wait_format NAME FORMAT VALUE [SECONDS]: waits until a tmux format of the
# pane has VALUE.
e2e_wait_format() {
  local name=$1 format=$2 value=$3 limit=${4:-10} end
  end=$(( $(date +%s%N) + limit * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    [ "$(e2e_format "$name" "$format")" = "$value" ] && return 0
    sleep 0.02
  done
  echo "timed out waiting for $format = $value in $name (it is $(e2e_format "$name" "$format"))"
  return 1
}

# e2e_wait_exit NAME [SECONDS]: waits for the program of NAME to end and
# prints its exit status.
e2e_wait_exit() {
  local name=$1 limit=${2:-10} end
  end=$(( $(date +%s%N) + limit * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    if [ -f "$E2E_DIR/$name.code" ]; then cat "$E2E_DIR/$name.code"; return 0; fi
    sleep 0.02
  done
  echo "still-running"
  return 1
}

# What a process does, where the screen does not tell: /proc/PID/wchan names
# the kernel function it sleeps in (poll or select: it waits for input;
# pipe_write: a write blocks), and /proc/PID/io's rchar counts the bytes it
# has read.

# e2e_rchar PID: the bytes PID has read so far.
e2e_rchar() {
  local key value
  while read -r key value; do
    [ "$key" = rchar: ] && { echo "$value"; return 0; }
  done < "/proc/$1/io"
  return 1
}

# e2e_sleeps_in PID PATTERN: PID sleeps now in a kernel function matching
# PATTERN (an extended regular expression).
e2e_sleeps_in() {
  local wchan
  wchan=$(cat "/proc/$1/wchan" 2>/dev/null) && [[ $wchan =~ $2 ]]
}

# e2e_wait_sleeps_in PID PATTERN [SECONDS]: waits until e2e_sleeps_in holds.
e2e_wait_sleeps_in() {
  local pid=$1 pattern=$2 limit=${3:-10} end
  end=$(( $(date +%s%N) + limit * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    e2e_sleeps_in "$pid" "$pattern" && return 0
    [ -d "/proc/$pid" ] || { echo "process $pid ended while waiting for it to sleep in $pattern"; return 1; }
    sleep 0.01
  done
  echo "timed out waiting for process $pid to sleep in $pattern (it is in $(cat "/proc/$pid/wchan" 2>/dev/null))"
  return 1
}

# e2e_wait_read PID BEFORE [SECONDS]: waits until PID has read more than
# BEFORE bytes (its e2e_rchar before the input was sent) and waits for input
# again: the input has been taken in.
e2e_wait_read() {
  local pid=$1 before=$2 limit=${3:-10} end now
  end=$(( $(date +%s%N) + limit * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    now=$(e2e_rchar "$pid") || { echo "process $pid ended before it read its input"; return 1; }
    [ "$now" -gt "$before" ] && e2e_sleeps_in "$pid" poll && return 0
    sleep 0.01
  done
  echo "timed out waiting for process $pid to read its input (it is in $(cat "/proc/$pid/wchan" 2>/dev/null))"
  return 1
}

# e2e_check_restored NAME: the terminal is as it was before the program.
e2e_check_restored() {
  local name=$1 flags
  flags=$(e2e_format "$name" 'alt=#{alternate_on} mouse=#{mouse_any_flag} keypad=#{keypad_cursor_flag} cursor=#{cursor_flag}')
  if [ "$flags" != "alt=0 mouse=0 keypad=0 cursor=1" ]; then
    echo "$name: terminal not restored: $flags"
    return 1
  fi
  if ! cmp -s "$E2E_DIR/$name.before" "$E2E_DIR/$name.after"; then
    echo "$name: tty modes differ: before $(cat "$E2E_DIR/$name.before") after $(cat "$E2E_DIR/$name.after" 2>/dev/null)"
    return 1
  fi
  return 0
}

# e2e_start_viewer NAME COMMAND...: starts the viewer and waits for its first screen.
e2e_start_viewer() {
  local name=$1
  shift
  e2e_start "$name" "$*"
  e2e_wait_for "$name" "Line     1:" || return 1
}

# e2e_leave NAME: Esc ends the viewer with status 0 and the terminal restored.
e2e_leave() {
  local name=$1 code
  e2e_send "$name" Escape
  code=$(e2e_wait_exit "$name") || { echo "viewer did not end"; return 1; }
  [ "$code" = 0 ] || { echo "exit status $code"; return 1; }
  e2e_check_restored "$name"
}

# e2e_case NAME FUNCTION: runs one case and counts it.
e2e_case() {
  local name=$1 fn=$2
  if "$fn" "$name"; then
    echo "PASS: $name"
    E2E_PASSED=$((E2E_PASSED + 1))
  else
    echo "FAIL: $name"
    E2E_FAILED=$((E2E_FAILED + 1))
  fi
  e2e_tmux kill-session -t "$name" >/dev/null 2>&1
  return 0
}

e2e_finish() {
  echo "e2e: $E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ]
}
