#!/bin/sh
# Runs a command in a fresh network namespace where only loopback is up.
exec unshare -n sh -c 'ip link set lo up && exec "$@"' netns_run "$@"
