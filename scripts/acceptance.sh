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
# X server and the buses around it. What the X server said is shown when the run fails.
server_log="$(mktemp)"
trap 'rm -f "$server_log"' EXIT
status=0
timeout --kill-after=10 330 \
  xvfb-run --auto-servernum --error-file="$server_log" \
  --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
  dbus-run-session -- \
  /usr/bin/python3 "$repo/tests/acceptance/lumaflash_acceptance.py" "$program" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- the X server's output ---" >&2
  cat "$server_log" >&2
fi
exit "$status"
