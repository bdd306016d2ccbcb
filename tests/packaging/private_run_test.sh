#!/bin/sh
# scripts/private-run: the command sees loopback alone, a work folder of its
# own and the test CA when asked; its status comes out; on every way out (its
# end, a signal to the run) nothing it started is left running and the work
# folder is gone; a run inside a run shares its namespace and its work.
#   private_run_test.sh RUNNER
set -u
runner=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A command that writes what it saw to $out/NAME.*, leaves a daemon behind (a
# process of its own session, as an ADB server or a wineserver is), then ends
# with STATUS or, with "wait", waits to be ended; NEXT runs before it ends.
# Prints its path.
probe() { # NAME STATUS|wait [NEXT]
  cat >"$out/$1.sh" <<PROBE
echo "\$VMX_RUN_WORK" >$out/$1.work
touch "\$VMX_RUN_WORK/mine"
awk -F: 'NR > 2 { gsub(/ /, "", \$1); print \$1 }' /proc/self/net/dev >$out/$1.devices
readlink /proc/self/ns/net >$out/$1.netns
grep -c 'BEGIN CERT' /etc/ssl/certs/ca-certificates.crt >$out/$1.certs
setsid sleep 600 </dev/null >/dev/null 2>&1 &
echo \$! >$out/$1.daemon
${3:-}
[ "$2" = wait ] && exec sleep 600
exit $2
PROBE
  echo "$out/$1.sh"
}

# expect_clean NAME: the daemon is gone and so is the work folder.
expect_clean() {
  daemon=$(cat "$out/$1.daemon" 2>/dev/null)
  [ -n "$daemon" ] || fail "$1: the command did not run"
  for _ in $(seq 50); do
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$daemon" 2>/dev/null; then
    fail "$1: a process it started is still running"
    kill -9 "$daemon"
  fi
  work=$(cat "$out/$1.work" 2>/dev/null)
  [ -n "$work" ] && [ ! -e "$work" ] || fail "$1: the work folder '$work' is still there"
}

host_certs=$(grep -c 'BEGIN CERT' /etc/ssl/certs/ca-certificates.crt)
host_netns=$(readlink /proc/self/ns/net)

# Its end passes the command's status on.
"$runner" sh "$(probe plain 7)"
[ $? -eq 7 ] || fail "plain: the command's status 7 did not come out"
[ "$(cat "$out/plain.devices")" = lo ] || fail "plain: devices besides loopback"
[ "$(cat "$out/plain.netns")" != "$host_netns" ] || fail "plain: ran in the machine's namespace"
[ "$(cat "$out/plain.certs")" = "$host_certs" ] || fail "plain: the CA bundle changed"
expect_clean plain

# The test CA, trusted in the run and nowhere else.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/ca.key" -out "$out/ca.pem" \
  -subj /CN=private-run-test -days 1 2>/dev/null
"$runner" --ca "$out" sh "$(probe ca 0)" || fail "ca: failed"
[ "$(cat "$out/ca.certs")" = $((host_certs + 1)) ] || fail "ca: the test CA is not trusted"
[ "$(grep -c 'BEGIN CERT' /etc/ssl/certs/ca-certificates.crt)" = "$host_certs" ] ||
  fail "ca: the machine's CA bundle changed"
expect_clean ca

# A run inside a run: the same namespace; the outer one cleans up after both.
"$runner" sh "$(probe outer 0 "\"$runner\" sh $(probe inner 0)")" ||
  fail "nested: failed"
[ "$(cat "$out/inner.netns")" = "$(cat "$out/outer.netns")" ] ||
  fail "nested: the inner run has a namespace of its own"
expect_clean inner
expect_clean outer

# A signal to the run while the command still runs: it ends at once.
for signal in TERM HUP; do
  "$runner" sh "$(probe "$signal" wait)" &
  run=$!
  for _ in $(seq 100); do
    [ -s "$out/$signal.daemon" ] && break
    sleep 0.1
  done
  kill -"$signal" "$run"
  for _ in $(seq 100); do
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run" 2>/dev/null; then
    fail "$signal: the run waits for its command"
    pkill -9 -f "^sleep 600$" -P "$run" 2>/dev/null
    kill -9 "$run"
  fi
  wait "$run"
  expect_clean "$signal"
done

# A missing command is a failure, not a silent success.
"$runner" /nonexistent/command 2>/dev/null && fail "a missing command succeeded"

[ $failures -eq 0 ] && echo "all passed"
exit $failures
