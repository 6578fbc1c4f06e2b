#!/usr/bin/env bash
# The program as a person meets it, on the built-in emulated monitor: a real X server
# (Xvfb), a session bus and the accessibility bus, and tests/acceptance/lumaflash_acceptance.py
# driving the windows by their roles and visible texts.
#   scripts/acceptance.sh [PROGRAM] [--package FILE.pnu] [--home FOLDER] [--timeout SECONDS]
# PROGRAM defaults to build/app/lumaflash; an installed copy is tested with
# scripts/acceptance.sh /usr/bin/lumaflash. The packages come from scripts/install-deps.sh.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$repo/build/app/lumaflash}"
shift || true
if [ ! -x "$program" ]; then
  echo "acceptance.sh: no program at $program (build it, or name one)" >&2
  exit 2
fi
program="$(realpath "$program")"
# The script bounds every wait and the whole run; timeout is the last resort for the
# X server and the buses around it.
exec timeout --kill-after=10 330 \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
  dbus-run-session -- \
  /usr/bin/python3 "$repo/tests/acceptance/lumaflash_acceptance.py" "$program" "$@"
