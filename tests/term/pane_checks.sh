# Sourced by the terminal tests in tmux: a work folder and a tmux server of
# their own (both gone on exit), failures counted, and the pane read.
socket=""
runs=0
failures=0
work=$(mktemp -d)
trap '[ -n "$socket" ] && tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Rows without trailing blanks (and without the CR a Windows program ends lines with).
trimmed() { sed 's/\r$//; s/ *$//' "$1"; }

pane() { tmux -S "$socket" capture-pane -p "$@" -t demo; }

# open_pane COLUMNS ROWS COMMAND [SERVER ARGS...]: COMMAND in a fresh pane of
# a server of its own (one just told to end may still hold a socket), and
# everything sent to the terminal, escape sequences included, in
# $work/raw-$runs.
open_pane() {
  local w=$1 h=$2 command=$3
  shift 3
  [ -n "$socket" ] && tmux -S "$socket" kill-server 2>/dev/null
  runs=$((runs + 1))
  socket="$work/tmux-$runs"
  tmux -S "$socket" "$@" new-session -d -s demo -x "$w" -y "$h" "$command"
  tmux -S "$socket" pipe-pane -t demo "cat >$work/raw-$runs"
}

# wait_for TEXT: until the pane shows TEXT (15 s at most).
wait_for() {
  for _ in $(seq 150); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1'"
  pane | sed -n '1,5p;$p'
  return 1
}
