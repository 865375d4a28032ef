#!/bin/sh
# Holds "a" down for two seconds in a window of its own on $DISPLAY and
# prints how many presses of it the window got.
set -eu
log="$(mktemp "${TMPDIR:-/tmp}/pennyloom-held-key-XXXXXX")"
xev -name held-key-counter >"$log" 2>/dev/null &
xev_pid=$!
trap 'kill "$xev_pid" 2>/dev/null || true; rm -f "$log"' EXIT
window="$(xdotool search --sync --onlyvisible --name '^held-key-counter$' |
  head -n 1)"
xdotool windowfocus --sync "$window"
xdotool keydown a
sleep 2
xdotool keyup a
# "b" marks the end: once it shows, every press of "a" has.
xdotool key b
until grep -q 'keysym 0x62, b)' "$log"; do
  sleep 0.05
done
awk '/^KeyPress/ { press = 1; next }
     /^[A-Z]/ { press = 0 }
     press && /keysym 0x61, a\)/ { count++; press = 0 }
     END { print count + 0 }' "$log"
