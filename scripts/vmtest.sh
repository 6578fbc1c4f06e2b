#!/usr/bin/env bash
# Runs the tests that need a real Linux kernel with hidraw and uhid: builds the normal build
# directory (build/) and runs every program in build/vmtests/ inside a VM through the shared
# runner, with lumaflash-update and lumaflash-hid copied in beside it (/bin). A program that fails, or a VM that times out or cannot boot, fails the script.
# Without the runner the tests are skipped. VMTEST_BUILD_DIR names another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

runner=""
for candidate in ../shared/vmtest/run-in-vm /work/shared/vmtest/run-in-vm; do
  if [ -x "$candidate" ]; then
    runner="$candidate"
    break
  fi
done
if [ -z "$runner" ]; then
  echo "SKIPPED: VM runner not found"
  exit 0
fi

build="${VMTEST_BUILD_DIR:-build}"  # another directory for a developer's own build
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

mapfile -t programs < <(find "$build/vmtests" -maxdepth 1 -type f -perm -u+x 2>/dev/null | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no VM tests found in $build/vmtests" >&2
  exit 1
fi

# The tools go in beside every program (/bin), which runs them as a user would.
tools=()
for tool in lumaflash-update lumaflash-hid; do
  if [ -x "$build/tools/$tool" ]; then
    tools+=(--file "$build/tools/$tool")
  fi
done
# The sample update file beside them, for the logged update (vmtest_log).
if [ -f "$build/samples/sample.pnu" ]; then
  tools+=(--file "$build/samples/sample.pnu")
fi

failed=0
for program in "${programs[@]}"; do
  echo "== $(basename "$program") in a VM"
  if "$runner" --timeout 600 "${tools[@]}" -- "$program"; then
    echo "== $(basename "$program"): passed"
  else
    rc=$?
    echo "== $(basename "$program"): failed with status $rc" >&2
    failed=1
  fi
done
exit "$failed"
