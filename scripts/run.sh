#!/usr/bin/env bash
# The tool's main job on this machine: builds what is missing and updates the connected
# monitor with the sample update file. Where no real monitor is connected, it updates the
# built-in emulated monitor instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Build output is shown only when the build fails.
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j "$(nproc)" --target lumaflash-update lf_sample_pnu; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
build/tools/lumaflash-update build/samples/sample.pnu
