#!/usr/bin/env bash
# Runs every libFuzzer target (*Fuzzer) of a fuzzing build folder for a bounded time each.
#
# Usage: scripts/run-fuzzers.sh BUILD_DIR [SECONDS]
#
# Each target starts from its committed seeds ({framework,devserver,viewer}/fuzz/corpus/<Target>) and
# keeps what it learns in BUILD_DIR/fuzz-corpus/<Target>, so later runs go on from there; crashing
# inputs land in BUILD_DIR/fuzz-artifacts/. Fails if any target finds a crash, a leak or a timeout.
set -euo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

status=0
found=0
while IFS= read -r exe; do
  found=1
  name=$(basename "$exe")
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  dirs=("$corpus")
  for seeds in "$root"/{framework,devserver,viewer}/fuzz/corpus/"$name"; do
    if [ -d "$seeds" ]; then dirs+=("$seeds"); fi
  done
  echo "== $name for ${seconds}s"
  # Huge allocations come back as failures (the readers turn them into exceptions) instead
  # of aborting; libFuzzer's own memory limit still catches real excess.
  if ! ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "${dirs[@]}" 2>"$build/$name.log"; then
    echo "$name FAILED; see $build/$name.log and $artifacts" >&2
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^(INFO|#).*(DONE|cov:)' "$build/$name.log" | tail -3 || true
done < <(find "$build" -type f -executable -name '*Fuzzer' | sort)
[ "$found" = 1 ] || { echo "no fuzzers found in $build" >&2; exit 1; }
exit $status
