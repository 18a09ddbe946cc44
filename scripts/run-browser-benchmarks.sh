#!/usr/bin/env bash
# Timed runs of the viewer page in Chromium (tests-browser/bench/viewer-timing.js) on the demo study
# and, where the shared test data lies beside the repository, on a real clinical RT study: each
# figure next to its physical limit measured in the same run. Loopback only.
# Usage: run-browser-benchmarks.sh NATIVE_BUILD_DIR
set -euo pipefail

native=${1:?usage: run-browser-benchmarks.sh NATIVE_BUILD_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -d "$native" ]; then native=$(cd "$native" && pwd); else native="$root/$native"; fi

skip() { echo "== Browser benchmarks: skipped ($*)"; exit 0; }

server="$native/devserver/KraleDevServer"
plugin=$(find "$native/plugin" -maxdepth 2 -name 'libKraleHalvorin*.so' -type f 2>/dev/null | sort | head -n 1)
generator="$native/tools/KraleDemoStudyGenerator"
[ -x "$server" ] || skip "no development server at $server"
[ -n "$plugin" ] || skip "no plug-in in $native/plugin"
[ -x "$generator" ] || skip "no demo study generator at $generator"
[ -f "$root/tests-browser/node_modules/playwright-core/package.json" ] ||
  skip "no tests-browser/node_modules (make deps installs it)"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || skip "Chromium is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/krale-browser-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$generator" "$work/demo-study" >/dev/null 2>&1

studies=("$work/demo-study")
# The same place as the CMake files' clinical study, relative to the repository (a worktree elsewhere
# names it with KRALE_CLINICAL_RT_STUDY)
thorax=${KRALE_CLINICAL_RT_STUDY:-$root/../shared/testdata/rt/thorax-clinical}
if [ -d "$thorax" ]; then studies+=("$thorax"); else echo "== Browser benchmarks: no $thorax"; fi

for study in "${studies[@]}"; do
  (cd "$root/tests-browser" &&
    KRALE_DEVSERVER="$server" KRALE_PLUGIN="$plugin" KRALE_TEST_DICOM="$study" node bench/viewer-timing.js)
done
