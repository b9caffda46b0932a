#!/usr/bin/env bash
# kuvel-hostctl against a fresh data folder: the exact file a key makes, the pair read back, and
# an unknown command failing with status 1.
set -euo pipefail
hostctl=$1
export XDG_DATA_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
kv=$XDG_DATA_HOME/com.kuvel.device/kv

[ "$("$hostctl" storage_set '{"key":"device:pairing","value":"x"}')" = null ]
[ "$(ls -A "$kv")" = 6465766963653a70616972696e67 ] || { echo "unexpected files: $(ls -A "$kv")"; exit 1; }
[ "$(cat "$kv/6465766963653a70616972696e67")" = x ]
[ "$(stat -c %a "$XDG_DATA_HOME/com.kuvel.device")" = 700 ]
[ "$(stat -c %a "$kv")" = 700 ]
[ "$("$hostctl" storage_load)" = '{"device:pairing":"x"}' ]
if "$hostctl" nope 2>"$XDG_DATA_HOME/err.txt"; then echo "unknown command succeeded"; exit 1; fi
grep -q "command nope not found" "$XDG_DATA_HOME/err.txt"
echo "hostctl: ok"
