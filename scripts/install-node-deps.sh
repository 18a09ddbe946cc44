#!/usr/bin/env bash
# Installs the browser tests' npm packages (tests-browser/package-lock.json) when they are missing or stale.
# The lock file pins every version; `npm ci` installs exactly it. A stamp holding the lock's digest tells
# whether node_modules matches the lock, so an unchanged tree costs nothing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/tests-browser"
CACHE_DIR="${CACHE_DIR:-$HOME/.cache/krale-halvorin}"
STAMP="$DIR/node_modules/.krale-lock.sha256"

if ! command -v npm >/dev/null 2>&1; then
  echo "install-node-deps: npm is not installed (Node.js 18 or later with npm is needed)" >&2
  exit 1
fi

want="$(sha256sum "$DIR/package-lock.json" "$DIR/package.json" | sha256sum | cut -d' ' -f1)"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$want" ]; then
  echo "install-node-deps: tests-browser/node_modules matches package-lock.json"
  exit 0
fi

echo "install-node-deps: installing tests-browser's npm packages (npm ci)"
mkdir -p "$CACHE_DIR/npm"
# Playwright must never download a browser of its own: the tests drive Debian's chromium.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$DIR" --cache "$CACHE_DIR/npm" \
  --no-audit --no-fund --loglevel=error
echo "$want" >"$STAMP"
