#!/usr/bin/env bash
# kuvel-hostctl.exe under Wine: storage_set makes the key's file in the Wine user's roaming
# application data, a Turkish key survives the command line, and an unknown command fails.
set -euo pipefail
hostctl=$1
: "${WINEPREFIX:?run through scripts/test-windows}"
roaming=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
kv=$roaming/com.kuvel.device/kv
rm -rf "$roaming/com.kuvel.device"

[ "$(wine "$hostctl" storage_set '{"key":"device:pairing","value":"x"}' | tr -d '\r')" = null ]
[ "$(ls -A "$kv")" = 6465766963653a70616972696e67 ] || { echo "unexpected files: $(ls -A "$kv")"; exit 1; }
[ "$(cat "$kv/6465766963653a70616972696e67")" = x ]
wine "$hostctl" storage_set '{"key":"ğ","value":"çay"}' >/dev/null
[ "$(cat "$kv/c49f")" = çay ]
[ "$(wine "$hostctl" storage_load | tr -d '\r')" = '{"device:pairing":"x","ğ":"çay"}' ]
if wine "$hostctl" nope 2>"$roaming/err.txt"; then echo "unknown command succeeded"; exit 1; fi
grep -q "command nope not found" "$roaming/err.txt"
rm -rf "$roaming/com.kuvel.device" "$roaming/err.txt"
echo "hostctl.exe: ok"
