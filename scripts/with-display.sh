#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb when
# there is none (as on CI). With --own it always starts a private one: ctest
# runs each test group this way, so that groups running side by side never
# share a display.
#
# The private display doesn't auto-repeat keys: a busy machine can hold a
# simulated key down long enough to repeat it (a Ctrl+N held 1.2 s once
# opened 17 windows).
set -euo pipefail
own=false
if [ "${1:-}" = "--own" ]; then
  own=true
  shift
fi
if ! $own && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/pennyloom-display-XXXXXX")"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display itself and writes its number once it accepts
# connections (-displayfd), so displays started side by side never race for
# a number.
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -r \
  3>"$dir/number" 2>"$dir/xvfb.log" &
xvfb=$!
number=""
read -r number <"$dir/number" || true
if [ -z "$number" ]; then
  echo "with-display: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
