#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Idempotent: only what is missing is installed, and the script says what it does.
set -euo pipefail

PACKAGES=(
  # Native toolchain and test tools
  build-essential cmake ccache pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev binutils
  # localedef's character maps: the number parsing tests build a comma-decimal locale
  locales
  # Framework dependencies
  libboost1.81-dev libboost-system1.81-dev libboost-thread1.81-dev
  libboost-filesystem1.81-dev libboost-iostreams1.81-dev libboost-regex1.81-dev
  libboost-date-time1.81-dev libboost-locale1.81-dev
  libjsoncpp-dev uuid-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev
  # The font that the viewer embeds for its text overlay (DejaVu Sans), and the tool that keeps
  # only the characters that the overlay can show (pyftsubset)
  fonts-dejavu-core python3-fonttools
  # Development server and demo data
  libdcmtk-dev libcpp-httplib-dev libssl-dev
  # Benchmarks and the demo
  wrk nginx-light curl
)

# Left out on request (the Makefile's NATIVE_ONLY and SKIP_TESTS): the WebAssembly toolchain
# for a native-only build, Chromium without browser tests.
skipped() { [[ " ${KRALE_SKIP_TESTS:-} " == *" $1 "* ]]; }
if [ "${KRALE_NATIVE_ONLY:-}" != 1 ]; then
  # WebAssembly build (third-party sources come from Debian's source packages)
  PACKAGES+=(emscripten dpkg-dev xz-utils)
fi
if ! skipped browser; then PACKAGES+=(chromium); fi

# Node.js runs emscripten's tools and the browser tests. A machine may carry its own Node.js,
# whose package brings npm along; Debian's are installed only when the commands are missing.
if [ "${KRALE_NATIVE_ONLY:-}" != 1 ] || ! skipped browser; then
  command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
  command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
