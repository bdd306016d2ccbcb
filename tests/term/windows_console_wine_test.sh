#!/bin/bash
# windows_console_wine_test.sh RUNNER... DEMO_EXE
# The Windows console back end under Wine in tmux: the full screen matches
# the same drawing on a headless screen cell for cell, colours arrive, keys
# act, the 160x48 request reaches the terminal, and Escape, Ctrl+C and a
# fatal last line each hand the pane back clean.
set -u
# The runner under Wine (the build's emulator) is every word before the exe.
demo=${!#}
run=("${@:1:$#-1}")
. "$(dirname "$0")/pane_checks.sh"

# sgr_before TEXT: the last colour set before TEXT on its row of the pane
# (tmux writes one SGR per change of colour).
sgr_before() {
  pane -e | grep -F -- "$1" | head -1 | sed "s/$1.*//" | grep -oE '\[[0-9;]*m' | tail -1 |
    tr -d '[m'
}

# start COLUMNS ROWS [ARGS...]: the demo in a fresh pane, then its status.
start() {
  local w=$1 h=$2
  shift 2
  open_pane "$w" "$h" "sleep 0.5; ${run[*]} $demo $*; echo EXIT=\$?; sleep 60"
}

# clean_exit STATUS: the pane holds the shell again: the status line and
# nothing else, no escape sequence shown as text.
clean_exit() {
  wait_for "EXIT=$1" || return
  pane >"$work/after"
  if grep -v '^ *$' "$work/after" | grep -qv "^EXIT=$1\$"; then
    fail "the program's screen or stray text stayed in the pane after exit"
    grep -v '^ *$' "$work/after" | head -3
  fi
  grep -qE '\[[0-9;?]*[A-Za-z]' "$work/after" && fail "an escape sequence shows as text"
}

# The headless screen of the same drawing (also makes the Wine prefix).
"${run[@]}" "$demo" --print 160 48 >"$work/expected" || fail "--print failed"

start 160 48
wait_for "160x48" && {
  pane >"$work/shown"
  diff <(trimmed "$work/expected") <(trimmed "$work/shown") >"$work/diff" ||
    { fail "the console differs from the headless screen"; head -6 "$work/diff"; }
  pane -e >"$work/colours"
  for sgr in '\[93m' '\[44m' '\[92m' '\[96m'; do
    grep -q "$sgr" "$work/colours" || fail "colour $sgr missing"
  done
  # Orange is the console's dark yellow, not its pale bright yellow; red,
  # too dark on the console's blue, is drawn in bright white instead.
  [ "$(sgr_before "orange Цвет")" = 33 ] || fail "orange text is not dark yellow"
  [ "$(sgr_before "red Цвет")" = 97 ] || fail "red text on blue is not bright white"
  for key in Tab:tab Up:up Down:down Left:left Right:right Enter:enter; do
    tmux -S "$socket" send-keys -t demo "${key%%:*}"
    wait_for "Последняя клавиша: ${key#*:} "
  done
  tmux -S "$socket" send-keys -t demo Escape
  clean_exit 0
  grep -qF $'\e[8;48;160t' "$work/raw-$runs" || fail "no request for a 160x48 window reached the terminal"
}

start 160 48
wait_for "160x48" && {
  tmux -S "$socket" send-keys -t demo C-c
  clean_exit 0
}

# A smaller terminal: the request for 160x48 must not make the console
# report a window the terminal does not have.
start 120 30
wait_for "120x30" && {
  tmux -S "$socket" send-keys -t demo Escape
  clean_exit 0
}

start 160 48 --fail
wait_for "EXIT=1" && {
  pane >"$work/after"
  grep -qx "fatal: the last line after the screen *" "$work/after" ||
    fail "the last line is not readable after the screen"
  grep -q "160x48" "$work/after" && fail "the program's screen stayed in the pane"
}

[ "$failures" -eq 0 ] && echo "all console checks passed"
[ "$failures" -eq 0 ]
