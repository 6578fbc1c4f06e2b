#!/usr/bin/env bash
# The tool's main job on this machine: builds what is missing and runs it. Where no real
# monitor is connected, it works on the built-in emulated monitor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
# Until the window exists: inspect the sample update file the build produces.
exec build/tools/pnutool inspect build/samples/sample.pnu
