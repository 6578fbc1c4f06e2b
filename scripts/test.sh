#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh              the normal build in build/
#   scripts/test.sh --sanitize   the same under AddressSanitizer + UBSan in build-asan/
#   scripts/test.sh --tsan       the tests labelled "threads" (those that run more than one
#                                thread) under ThreadSanitizer in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
labels=()
case "${1:-}" in
  --sanitize)
    build=build-asan
    options=(-DCMAKE_BUILD_TYPE=Debug -DLF_SANITIZE=ON -DLF_BENCH=OFF)
    ;;
  --tsan)
    build=build-tsan
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLF_TSAN=ON -DLF_BENCH=OFF)
    targets=(--target threaded_tests)
    labels=(-L threads)
    # A report fails the test; the second stack of a race is kept in full. The suppressions
    # cover what Qt does inside its own libraries (see the file). The single-instance test
    # starts the program from a process that already runs threads; the child only execs.
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
    ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "${labels[@]}"
