#!/usr/bin/env bash
# Builds every libFuzzer target with clang in build-fuzz and runs each one for a bounded
# time over a working copy of its seed corpus, so the committed seeds stay as they are.
#   FUZZ_SECONDS=60 scripts/fuzz.sh      seconds per target (default 60)
# A target named fuzz_<name> takes its seeds from fuzz/<name>/corpus. Any crash, leak,
# sanitizer report or failed build fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build=build-fuzz

scripts/install-deps.sh
scripts/fuzz-configure.sh

mapfile -t targets < <(cmake --build "$build" --target help | grep -oE '^fuzz_[A-Za-z0-9_]+' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets found" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  binary="$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)"
  seeds="fuzz/$name/corpus"
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  if [ -d "$seeds" ]; then
    cp -r "$seeds/." "$work/"
  fi
  echo "== $target for ${seconds}s"
  "$binary" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" -print_final_stats=1
done
echo "== fuzzing passed: ${targets[*]}"
