#!/usr/bin/env bash
# The real program in a real window (run under Xvfb): the window titled "Rimo" opens, the start
# page loads and answers through the bridge, and a close request ends the process with 0.
set -euo pipefail
device=$1
close_window=$2
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"

"$device" --child 2>"$work/err" &
pid=$!
for _ in $(seq 600); do grep -q 'page: start page shows version 0.2.0' "$work/err" && break; sleep 0.1; done
grep -q 'page: start page shows version 0.2.0' "$work/err" || { echo "the page did not answer:"; cat "$work/err"; exit 1; }

window=$(xdotool search --name '^Rimo$' | head -1)
[ -n "$window" ] || { echo "no window titled Rimo"; exit 1; }
geometry=$(xdotool getwindowgeometry "$window" | grep Geometry)
[[ $geometry == *"1366x800"* ]] || { echo "unexpected size: $geometry"; exit 1; }

"$close_window" "$window"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
set +e
wait "$pid"
status=$?
set -e
pid=""
[ "$status" = 0 ] || { echo "closing ended the process with $status"; cat "$work/err"; exit 1; }
echo "real window: ok"
