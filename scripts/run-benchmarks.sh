#!/usr/bin/env bash
# Runs every benchmark of a native build folder and prints its figures.
set -euo pipefail
build=${1:?usage: run-benchmarks.sh BUILD_DIR}
found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2
done < <(find "$build" -type f -executable -name '*Benchmarks' | sort)
[ "$found" = 1 ] || { echo "no benchmarks found in $build" >&2; exit 1; }
# HTTP figures of the development server next to nginx, and of the CT loader's heaviest routes.
"$(dirname "${BASH_SOURCE[0]}")/run-http-benchmarks.sh" "$build"
