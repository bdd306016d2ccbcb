#!/bin/sh
# Stands in for systemd-inhibit: appends to $VMX_FAKE_INHIBIT_LOG what it
# was given ("asked PID ARGS..."), then runs the command after its options as
# systemd-inhibit does, notes that command's process ("child PID") and waits
# for it. The command inherits what this shell was started with, so a test
# reads the descriptors handed down there.
log=${VMX_FAKE_INHIBIT_LOG:-/dev/null}
echo "asked $$ $*" >>"$log"
while [ $# -gt 0 ] && [ "${1#--}" != "$1" ]; do shift; done
# A command put in the background would read the null device: it gets this
# input through another descriptor.
exec 3<&0
"$@" <&3 3<&- &
exec 3<&-
echo "child $!" >>"$log"
wait
