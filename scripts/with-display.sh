#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb when
# there is none (as on CI).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
