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
# The same benchmarks built for the browser, under Node.js, from the WebAssembly build folder.
wasm=${KRALE_WASM_BUILD:-$(dirname "$build")/wasm}
while IFS= read -r js; do
  echo "== $(basename "$js") (WebAssembly under Node.js)"
  node --no-experimental-fetch "$js"
done < <(find "$wasm" -type f -name '*BenchmarksWasm.js' 2>/dev/null | sort)
# HTTP figures of the development server next to nginx, and of the CT loader's heaviest routes.
"$(dirname "${BASH_SOURCE[0]}")/run-http-benchmarks.sh" "$build"
