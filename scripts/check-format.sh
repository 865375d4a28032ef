#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from its clang-format (Chromium
# style, .clang-format at the root). Formatting is checked with Debian 12's
# clang-format 14 so that it never drifts with the tool's version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
format="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed" >&2
  exit 1
fi
if ! "$format" --version | grep -q 'version 14\.'; then
  echo "check-format: skipped, $("$format" --version) is not version 14" >&2
  exit 0
fi
files=$(git ls-files '*.cc' '*.h' 2>/dev/null || find engine pennyloom platform shared tests bench -name '*.cc' -o -name '*.h')
if ! echo "$files" | xargs "$format" --dry-run --Werror 2>/tmp/check-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/check-format.$$ | cut -d: -f1 | sort -u |
    sed 's/^/check-format: not formatted: /' >&2
  rm -f /tmp/check-format.$$
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
rm -f /tmp/check-format.$$
