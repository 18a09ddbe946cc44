#!/usr/bin/env bash
# Runs every benchmark of a native build folder and prints its figures, then the same benchmarks
# of the WebAssembly build under Node.js, a side-by-side summary of the two, the HTTP figures and the
# viewer page timed in Chromium.
set -euo pipefail
build=${1:?usage: run-benchmarks.sh BUILD_DIR}
native_log=$(mktemp)
wasm_log=$(mktemp)
trap 'rm -f "$native_log" "$wasm_log"' EXIT

found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2 | tee -a "$native_log"
done < <(find "$build" -type f -executable -name '*Benchmarks' | sort)
[ "$found" = 1 ] || { echo "no benchmarks found in $build" >&2; exit 1; }

# The same benchmarks built for the browser, under Node.js, from the WebAssembly build folder.
wasm=${KRALE_WASM_BUILD:-$(dirname "$build")/wasm}
if [ -z "$(find "$wasm" -type f -name '*BenchmarksWasm.js' 2>/dev/null | head -n 1)" ]; then
  echo "== No WebAssembly figures: no *BenchmarksWasm.js in $wasm (make wasm builds them;" \
    "KRALE_WASM_BUILD names another folder)" >&2
fi
while IFS= read -r js; do
  echo "== $(basename "$js") (WebAssembly under Node.js)"
  node --no-experimental-fetch "$js" | tee -a "$wasm_log"
done < <(find "$wasm" -type f -name '*BenchmarksWasm.js' 2>/dev/null | sort)

# The ratio tables ("case ... ratio  bare call") of both builds, joined on the case's name.
if grep -q '^case ' "$native_log" && grep -q '^case ' "$wasm_log"; then
  echo "== Native and WebAssembly side by side (framework time / bare call)"
  awk '
    function table(line) { return substr(line, 1, 62) }
    /^case / { inside = 1; next }
    inside && (NF < 5 || /^==/) { inside = 0 }
    inside {
      name = table($0); sub(/ +$/, "", name)
      split(substr($0, 63), f, " ")
      if (FNR == NR) { order[++n] = name; native[name] = f[1] " us x" f[3] }
      else { wasm[name] = f[1] " us x" f[3] }
    }
    END {
      printf "%-62s %22s %22s\n", "case", "native", "WebAssembly"
      for (i = 1; i <= n; i++)
        printf "%-62s %22s %22s\n", order[i], native[order[i]], (order[i] in wasm) ? wasm[order[i]] : "-"
    }' "$native_log" "$wasm_log"
fi

# HTTP figures of the development server next to nginx, and of the CT loader's heaviest routes.
"$(dirname "${BASH_SOURCE[0]}")/run-http-benchmarks.sh" "$build"

# The viewer page in Chromium: first pixels, full quality, all three views, scroll frames and module size.
"$(dirname "${BASH_SOURCE[0]}")/run-browser-benchmarks.sh" "$build"
