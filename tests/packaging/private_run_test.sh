#!/bin/sh
# scripts/private-run: the command sees loopback alone, a work folder of its
# own and the test CA when asked; its status comes out; on every way out (its
# end, a signal to the run) nothing it started is left running and the work
# folder is gone; a run inside a run shares its namespace and its work. It
# reaches past nothing it did not make: no namespace it did not make is swept
# or given the test CA, no folder it did not make is removed.
#   private_run_test.sh RUNNER
set -u
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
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

# Where the runner cannot make namespaces (unshare fails, as in some
# sandboxes), it must take no other namespace for its own: not its caller's,
# even when that one has loopback alone and /proc/1/ns cannot be read (so
# that it looks private), and the test CA never goes over the bundle of a
# mount namespace it did not make. Each case runs in network, mount and
# process namespaces this test makes, so that a faulty runner harms nothing
# beyond them, with a failing unshare (and, where asked, a readlink that
# cannot read /proc/1/ns) first on the PATH.
stubs=$out/stubs
mkdir "$stubs" "$stubs/proc1"
printf '#!/bin/sh\nexit 1\n' >"$stubs/unshare"
cat >"$stubs/proc1/readlink" <<STUB
#!/bin/sh
case "\$*" in */proc/1/ns/*) exit 1 ;; esac
exec $(command -v readlink) "\$@"
STUB
cp "$stubs/unshare" "$stubs/proc1/"
chmod +x "$stubs/unshare" "$stubs/proc1/"*

# confined NAME STUBS RUNNER_ARGS...: the runner started by a caller beside
# a bystander process, in namespaces of the test's own; the caller is no
# namespace's first process, which a SIGKILL from inside would not end.
# Writes NAME.caller (the caller's status), NAME.status (the runner's),
# NAME.bystander ("alive" if it was left alone), NAME.mounts ("same" if the
# mounts over the CA bundle are as before).
confined() { # NAME STUBS ARGS...
  name=$1 path=$2
  shift 2
  cat >"$out/$name.confined" <<CALLER
bundle_mounts() { grep -c ' /etc/ssl/certs/ca-certificates.crt ' /proc/self/mountinfo; }
before=\$(bundle_mounts)
sleep 600 &
bystander=\$!
PATH=$path:\$PATH "$runner" "\$@" >$out/$name.out 2>&1
echo \$? >$out/$name.status
kill -0 \$bystander 2>/dev/null && echo alive >$out/$name.bystander
[ "\$(bundle_mounts)" = "\$before" ] && echo same >$out/$name.mounts
exit 0
CALLER
  unshare -n -m -p -f --mount-proc \
    sh -c 'sh "$@"; echo $? >"$0"' "$out/$name.caller" "$out/$name.confined" "$@"
}
if unshare -n -m -p -f --mount-proc true 2>/dev/null; then
  # Each case: what the runner must do (refuse, or run the command here and
  # pass its status 7 on), and in every case leave the caller, the process
  # beside it and the CA bundle as they were.
  while read -r name path want args; do
    confined "$name" "$path" $args sh -c 'echo ran; exit 7' </dev/null
    [ "$(cat "$out/$name.caller")" = 0 ] || fail "$name: the caller was killed"
    [ "$(cat "$out/$name.bystander" 2>/dev/null)" = alive ] ||
      fail "$name: a process beside the run was killed"
    got=$(cat "$out/$name.status" 2>/dev/null)
    ran=$(grep -c '^ran$' "$out/$name.out")
    if [ "$want" = runs ]; then
      [ "$got" = 7 ] && [ "$ran" = 1 ] || fail "$name: the command did not run here ($got)"
    else
      [ "$got" = 2 ] && [ "$ran" = 0 ] || fail "$name: not refused ($got)"
    fi
    [ "$(cat "$out/$name.mounts" 2>/dev/null)" = same ] ||
      fail "$name: a mount over the CA bundle was left behind"
  done <<CASES
no-namespace          $stubs       refuses
no-namespace-looks    $stubs/proc1 refuses
here                  $stubs       runs    --or-here
here-looks-private    $stubs/proc1 runs    --or-here
here-ca               $stubs       refuses --or-here --ca $out
here-ca-looks-private $stubs/proc1 refuses --or-here --ca $out
CASES
else
  echo "SKIP: the runner without namespaces (this test cannot make namespaces of its own)"
fi

# Wine prefixes: the runner removes only a folder it made (its mark inside)
# in a build tree (CMakeCache.txt above it), and an empty name is refused,
# not taken for no prefix at all. Each case: the runner's status, the file
# KEEP that must stay; no command runs, not even env with nothing to run.
mkdir -p "$out/tree/foreign" "$out/elsewhere/marked" "$out/tree/p.run-foreign" "$out/cwd/.run-x"
touch "$out/tree/CMakeCache.txt" "$out/elsewhere/marked/.made"
for keep in tree/foreign elsewhere/marked tree/p.run-foreign cwd/.run-x; do
  echo mine >"$out/$keep/keep"
done
while read -r name status keep args; do
  (eval "set -- $args" && cd "$out/cwd" &&
    "$runner" "$@" >"$out/$name.out" 2>&1 </dev/null)
  got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, not $status"
  [ -f "$out/$keep/keep" ] || fail "$name: $keep was removed"
  grep -q '^ran$' "$out/$name.out" && fail "$name: the command ran"
  grep -q '^PATH=' "$out/$name.out" && fail "$name: ran with no command"
done <<CASES
new-empty        2 tree/foreign       --new-prefix ''
wine-empty       2 tree/foreign       --wine '' sh -c 'echo ran'
new-foreign      2 tree/foreign       --new-prefix $out/tree/foreign
wine-foreign     2 tree/foreign       --wine $out/tree/foreign sh -c 'echo ran'
copy-foreign     2 tree/foreign       --wine $out/tree/foreign --copy sh -c 'echo ran'
new-outside-tree 2 elsewhere/marked   --new-prefix $out/elsewhere/marked
end-empty        2 cwd/.run-x         --end-prefix ''
end-foreign-copy 0 tree/p.run-foreign --end-prefix $out/tree/p
CASES

[ $failures -eq 0 ] && echo "all passed"
exit $failures
