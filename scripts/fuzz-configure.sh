#!/usr/bin/env bash
# Configures build-fuzz, where scripts/fuzz.sh and scripts/fuzz-campaign.sh build the fuzz
# targets: clang, libFuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer, with
# the code in fuzz/coverage_ignore.txt left out of coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
sanitize+=" -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage_ignore.txt"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLF_FUZZ=ON -DLF_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
