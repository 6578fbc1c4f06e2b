#!/usr/bin/env bash
# A fuzz campaign outside CI: runs one target at a time, at the lowest priority, for as long
# as asked, then minimises what it found into the committed seed corpus (fuzz/<name>/corpus)
# so that CI's short runs start from it; named seeds are kept as they are. The figures for
# docs/fuzzing.md are in the log.
#   scripts/fuzz-campaign.sh SECONDS [NAME...]     every target when no NAME is given
# Builds in build-fuzz as scripts/fuzz.sh does; the working corpus and findings stay in
# build-fuzz/campaign/<name>/ and build-fuzz/campaign/<name>-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?seconds per target}"
shift
build=build-fuzz
scripts/fuzz-configure.sh

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(cmake --build "$build" --target help | grep -oE '^fuzz_[A-Za-z0-9_]+' |
    sed 's/^fuzz_//' | sort -u)
fi
for name in "${names[@]}"; do
  nice -n 19 cmake --build "$build" --target "fuzz_$name"
  binary="$(find "$build/fuzz" -type f -name "fuzz_$name" -perm -u+x | head -n 1)"
  work="$build/campaign/$name"
  findings="$build/campaign/$name-findings/"
  seeds="fuzz/$name/corpus"
  mkdir -p "$work" "$findings" "$seeds"
  cp -rn "$seeds/." "$work/"
  log="$build/campaign/$name.log"
  echo "== fuzz_$name for ${seconds}s (log $log)"
  status=0
  nice -n 19 "$binary" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings" -print_final_stats=1 >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+ +DONE|^stat::number_of_executed_units' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name stopped with status $status; findings in $findings" >&2
  fi
  # The committed corpus becomes a small set that keeps every edge both reached (edges only,
  # without hit counts, so that it stays small).
  fresh="$build/campaign/$name-minimised"
  rm -rf "$fresh"
  mkdir -p "$fresh"
  nice -n 19 "$binary" -merge=1 -use_counters=0 "$fresh" "$seeds" "$work" >"$build/campaign/$name-merge.log" 2>&1
  # Seeds with a name (recorded seeds, the inputs of earlier findings) stay whatever the
  # merge thought of them; the merge names what it keeps by content.
  find "$seeds" -regextype posix-extended -type f ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$fresh/" \;
  rm -rf "$seeds"
  mv "$fresh" "$seeds"
  echo "== fuzz/$name/corpus: $(find "$seeds" -type f | wc -l) files"
done
