#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is loopback, so nothing
# the command does can reach another machine.
if [ "$(id -u)" = 0 ]; then userns=; else userns=--map-root-user; fi
exec unshare $userns --net sh -c 'ip link set lo up && exec "$@"' loopback_only "$@"
