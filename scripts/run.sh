#!/usr/bin/env bash
# The tool's main job on this machine: builds what is missing and updates a monitor.
#   scripts/run.sh             with a display (DISPLAY or WAYLAND_DISPLAY): the window on the
#                              built-in emulated monitor, its file dialog opening in the
#                              sample update file's folder; without one: the sample update
#                              file on the emulated monitor from the console (the sample
#                              carries test firmware, so it never goes to a real one)
#   scripts/run.sh ARGS...     lumaflash-update ARGS: FILE.pnu updates the connected monitor
#                              after the user confirms the warning's two points at the console
#                              (or with --yes); --emulated[=STATE_FILE] FILE.pnu the emulated
#                              one; --list, --discard-interrupted, --help
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Build output is shown only when the build fails.
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j "$(nproc)" --target lumaflash lumaflash-update lf_sample_pnu; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
if [ $# -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/lumaflash --emulated
fi
if [ $# -eq 0 ]; then
  exec build/tools/lumaflash-update --emulated build/samples/sample.pnu
fi
exec build/tools/lumaflash-update "$@"
