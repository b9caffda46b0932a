#!/usr/bin/env bash
# The real executable: a second start hands over and ends with 0 (its supervisor too) while the
# first keeps serving; with --child a failing start is not restarted, without it, it is.
set -euo pipefail
device=$1
work=$(mktemp -d)
first_group=""
cleanup() {
  [ -n "$first_group" ] && kill -TERM -- "-$first_group" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"

wait_for() { # wait_for FILE PATTERN: up to 20 s
  for _ in $(seq 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "timed out waiting for '$2' in $1:"; cat "$1"; return 1
}

# Two starts.
setsid "$device" --serve 127.0.0.1:0 >"$work/first.out" 2>"$work/first.err" &
first_group=$!
wait_for "$work/first.out" '^serving http://127.0.0.1:'
url=$(grep -o 'http://[^ ]*' "$work/first.out")
"$device" --serve 127.0.0.1:0 >"$work/second.out" 2>"$work/second.err" || { echo "second start ended with $?"; exit 1; }
wait_for "$work/first.err" 'another start handed over'
[ "$(pgrep -c -f -- "$device --serve")" -ge 1 ]
[ "$(pgrep -c -f -- "$device --serve 127.0.0.1:0 --child")" = 1 ] || { echo "expected one application process"; exit 1; }
curl -sf "${url%%\?*}" | grep -q '<title>Rimo</title>'
# The process that was started turned into the small supervisor, which holds no window library.
[ "$(basename "$(readlink "/proc/$first_group/exe")")" = kuvel-supervisor ] || { echo "the started process is not the supervisor"; exit 1; }
! grep -q -e libwebkit2gtk -e libgtk-3 "/proc/$first_group/maps" || { echo "the supervisor loaded the window's libraries"; exit 1; }
kill -TERM -- "-$first_group"
first_group=""

# A start whose data folder cannot be made fails; with --child nothing starts it again.
touch "$work/not-a-folder"
set +e
XDG_DATA_HOME=$work/not-a-folder "$device" --child --serve 127.0.0.1:0 2>"$work/child.err"
status=$?
set -e
[ "$status" = 1 ] || { echo "--child set-up failure ended with $status"; exit 1; }
[ "$(grep -c 'data folder cannot be set up' "$work/child.err")" = 1 ]

# Without --child the supervisor starts it again after 2 s.
XDG_DATA_HOME=$work/not-a-folder setsid "$device" --serve 127.0.0.1:0 2>"$work/supervised.err" &
first_group=$!
for _ in $(seq 100); do [ "$(grep -c 'data folder cannot be set up' "$work/supervised.err")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c 'data folder cannot be set up' "$work/supervised.err")" -ge 2 ] || { cat "$work/supervised.err"; exit 1; }
grep -q 'starting it again in 2 s' "$work/supervised.err"
echo "device starts: ok"
