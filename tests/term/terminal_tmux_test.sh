#!/bin/bash
# terminal_tmux_test.sh DEMO
# A POSIX terminal back end in tmux: the full screen matches the same drawing
# on a headless screen cell for cell (also after a resize, and with the
# bottom-right cell drawn without scrolling), colours arrive, keys act, the
# 160x48 request reaches the terminal, and every way out (Escape, Ctrl+C, a
# fatal last line, SIGTERM, SIGHUP, a crash) hands the pane back with its
# modes as they were.
set -u
demo=$1
. "$(dirname "$0")/pane_checks.sh"

# start COLUMNS ROWS [ARGS...]: the demo in a fresh pane. When it ends, the
# shell shows its status and the terminal's modes.
start() {
  local w=$1 h=$2
  shift 2
  open_pane "$w" "$h" \
    "stty -a >$work/modes-before-$((runs + 1)); sleep 0.3; $demo $*; echo EXIT=\$?; stty -a >$work/modes-after-$((runs + 1)); sleep 60" \
    -u -f /dev/null set -g default-terminal tmux-256color ';'
}

# same_as_headless COLUMNS ROWS: the pane holds exactly the headless drawing
# (given a moment: tmux may still be taking in a whole screen's bytes).
same_as_headless() {
  "$demo" --print "$1" "$2" >"$work/expected" || fail "--print failed"
  for _ in $(seq 20); do
    pane >"$work/shown"
    diff <(trimmed "$work/expected") <(trimmed "$work/shown") >"$work/diff" && return 0
    sleep 0.1
  done
  fail "the terminal differs from the headless screen at $1x$2"
  head -6 "$work/diff"
}

# The demo's process (the pane's shell is its parent).
demo_pid() { ps -o pid= --ppid "$(tmux -S "$socket" display -p -t demo '#{pane_pid}')" | head -1; }

# clean_exit STATUS HOW: the pane holds the shell again: the status line
# (after the shell's word on the signal, if one ended the program) and nothing
# else, the main screen, a cursor, and the modes from before.
clean_exit() {
  wait_for "EXIT=$1" || return
  for _ in $(seq 50); do [ -s "$work/modes-after-$runs" ] && break; sleep 0.1; done
  pane >"$work/after"
  if grep -v '^ *$' "$work/after" | grep -v "^EXIT=$1\$" |
    grep -qvE '^(bash: line [0-9]+: +[0-9]+ +)?(Terminated|Hangup|Segmentation fault)'; then
    fail "the program's screen or stray text stayed in the pane after exit"
    grep -v '^ *$' "$work/after" | head -3
  fi
  grep -qE '\[[0-9;?]*[A-Za-z]' "$work/after" && fail "an escape sequence shows as text"
  [ "$(tmux -S "$socket" display -p -t demo '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmux -S "$socket" display -p -t demo '#{cursor_flag}')" = 1 ] || fail "the cursor stayed hidden"
  cmp -s "$work/modes-before-$runs" "$work/modes-after-$runs" ||
    { fail "the terminal's modes differ after exit ($2)"; diff "$work/modes-before-$runs" "$work/modes-after-$runs" | head -4; }
}

start 160 48
wait_for "160x48" && {
  same_as_headless 160 48
  pane -e >"$work/colours"
  # Yellow frame on navy, red and bright green text, and colours off the
  # basic 16 from the 256-colour palette: orange, light cyan, dark grey.
  for sgr in '93' '44' '91' '92' '38;5;214' '38;5;195' '38;5;248'; do
    grep -qE $'\e\\[([0-9;]*;)?'"$sgr"'[;m]' "$work/colours" || fail "colour $sgr missing"
  done
  # A smaller window and back: redrawn whole at each size.
  tmux -S "$socket" resize-window -t demo -x 120 -y 30
  wait_for "120x30" && same_as_headless 120 30
  tmux -S "$socket" resize-window -t demo -x 160 -y 48
  wait_for "160x48" && same_as_headless 160 48
  for key in Tab:tab Up:up Down:down Left:left Right:right Enter:enter; do
    tmux -S "$socket" send-keys -t demo "${key%%:*}"
    wait_for "Последняя клавиша: ${key#*:} "
  done
  tmux -S "$socket" send-keys -t demo Escape
  clean_exit 0 Escape
  grep -qF $'\e[8;48;160t' "$work/raw-$runs" || fail "no request for a 160x48 window reached the terminal"
}

start 160 48
wait_for "160x48" && {
  tmux -S "$socket" send-keys -t demo C-c
  clean_exit 0 Ctrl+C
}

start 160 48 --fail
wait_for "EXIT=1" && {
  pane >"$work/after"
  grep -qx "fatal: the last line after the screen *" "$work/after" ||
    fail "the last line is not readable after the screen"
  grep -q "160x48" "$work/after" && fail "the program's screen stayed in the pane"
}

# Signals from outside: the terminal is put back, then the signal ends the
# process as it would have (128 + its number).
for sig in INT:0 TERM:143 HUP:129 SEGV:139; do
  start 160 48
  wait_for "160x48" && {
    kill -"${sig%%:*}" "$(demo_pid)"
    clean_exit "${sig#*:}" "SIG${sig%%:*}"
  }
done

[ "$failures" -eq 0 ] && echo "all terminal checks passed"
[ "$failures" -eq 0 ]
