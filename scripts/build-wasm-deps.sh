#!/usr/bin/env bash
# Builds the WebAssembly third-party libraries from Debian's source packages into ROOT/HASH,
# where HASH identifies this script's revision (pins, flags, steps).
#
# Usage: scripts/build-wasm-deps.sh ROOT     builds ROOT/HASH unless it is complete
#        scripts/build-wasm-deps.sh --hash   prints HASH, the name of this revision's folder
#
# The folders are shared by every clone on the machine, on any revision, and by concurrent
# builds: each revision has a folder of its own, filled once under a lock (flock) and never
# changed afterwards, so a build reading one folder is never disturbed by a build of another
# revision. A run with everything up to date touches no network and returns in about a second.
# Folders of other revisions are removed, under their lock, once no run has used them for
# KRALE_WASM_DEPS_KEEP_DAYS days (default 14): a build of an old revision may still be reading
# the headers of its folder long after its own run of this script has returned.
# Sources are downloaded once into a shared cache folder beside ROOT (KRALE_WASM_SOURCES to
# override), under a lock of their own, never into the source tree, and their upstream tarballs
# are checked against the digests pinned below before anything is built from them.
set -euo pipefail

SCRIPT_HASH=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
if [ "${1:-}" = "--hash" ] && [ $# -eq 1 ]; then
  echo "$SCRIPT_HASH"
  exit 0
fi
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 ROOT | --hash" >&2
  exit 2
fi

mkdir -p "$1"
ROOT=$(cd "$1" && pwd)
PREFIX=$ROOT/$SCRIPT_HASH
CACHE_ROOT=$(dirname "$ROOT")
SOURCES=${KRALE_WASM_SOURCES:-$CACHE_ROOT/wasm-sources}
KEEP_DAYS=${KRALE_WASM_DEPS_KEEP_DAYS:-14}
JOBS=${JOBS:-$(nproc)}

# Debian's emscripten needs Debian's node modules (acorn...), and its default cache is frozen
# (read-only, prebuilt): a cache of our own must be allowed to grow.
export NODE_PATH=/usr/share/nodejs
export EM_CACHE=${EM_CACHE:-$CACHE_ROOT/emscripten}
export EM_FROZEN_CACHE=

# Pinned sources: Debian source package, Debian version (bookworm), upstream tarball and its
# SHA-256. Debian's patches are applied on top of the upstream tarball, so the libraries carry
# the same fixes as Debian's own builds.
PINS=(
  "zlib 1:1.2.13.dfsg-1 zlib_1.2.13.dfsg.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "libpng1.6 1.6.39-2+deb12u5 libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
  "libjpeg-turbo 1:2.1.5-2 libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c"
  "freetype 2.12.1+dfsg-5+deb12u4 freetype_2.12.1+dfsg.orig.tar.xz 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1"
  "libjsoncpp 1.9.5-4 libjsoncpp_1.9.5.orig.tar.gz f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2"
)

# Release builds of the libraries: optimised, no debug information, no assertions. The C++ one
# (JsonCpp) throws, so it is compiled with WebAssembly's own exception handling, like the module
# that links it.
OPT_FLAGS="-O2 -DNDEBUG"
CXX_EXTRA="-fwasm-exceptions"

log() { echo "build-wasm-deps: $*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

STAMPS=$PREFIX/stamps

# Takes an exclusive lock on the file $2 through the descriptor $1, waiting for it. flock locks
# the file that the path names when it is opened; should the file have been removed meanwhile
# (by the clean-up of an old folder), the lock would guard nothing, so it is taken again.
lock() {
  local fd=$1 file=$2
  while :; do
    eval "exec $fd>>\"\$file\""
    if ! flock -n "$fd"; then
      log "waiting for another build holding $file"
      flock "$fd"
    fi
    if [ "$(stat -L -c %d:%i "/dev/fd/$fd")" = "$(stat -c %d:%i "$file" 2>/dev/null)" ]; then
      return
    fi
    eval "exec $fd>&-"
  done
}

# This revision's folder is filled by one run at a time; the others wait, then find it done.
# The lock is held until the script exits.
lock_prefix() {
  lock 8 "$ROOT/$SCRIPT_HASH.lock"
  mkdir -p "$STAMPS"
  [ -f "$PREFIX/.script-hash" ] || echo "$SCRIPT_HASH" >"$PREFIX/.script-hash"
  # Every run marks the folder as used, which keeps it from the clean-up of other revisions.
  touch "$PREFIX/.last-used"
}

# Whether no run has used the folder $1 for KEEP_DAYS days.
unused() {
  [ -n "$(find "$1/.last-used" -maxdepth 0 -mmin +$((KEEP_DAYS * 1440)) 2>/dev/null)" ] ||
    { [ ! -e "$1/.last-used" ] && [ -n "$(find "$1" -maxdepth 0 -mmin +$((KEEP_DAYS * 1440)))" ]; }
}

# Removes the folders of other revisions that no run has used for KEEP_DAYS days. Only folders
# that this script made are candidates, and each is removed under its own lock, skipped when a
# run holds it. The lock file goes last, while still held: a run waiting for it then finds its
# file gone and locks the new one (see lock).
remove_unused_folders() {
  local folder hash
  for folder in "$ROOT"/*/; do
    folder=${folder%/}
    hash=$(basename "$folder")
    if [ "$hash" = "$SCRIPT_HASH" ] || ! [[ "$hash" =~ ^[0-9a-f]{16}$ ]] ||
      [ "$(cat "$folder/.script-hash" 2>/dev/null || true)" != "$hash" ] || ! unused "$folder"; then
      continue
    fi
    (
      exec 7>>"$ROOT/$hash.lock"
      flock -n 7 || exit 0
      unused "$folder" || exit 0
      log "removing $folder, unused for more than $KEEP_DAYS days"
      rm -rf "$folder"
      rm -f "$ROOT/$hash.lock"
    )
  done
}

has_deb_src() {
  grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*\bdeb-src\b)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}

# Mirrors the machine's own Debian entries as source entries, or uses bookworm's defaults.
ensure_deb_src() {
  if has_deb_src; then
    # Source entries without a downloaded index yet.
    if [ -z "$(apt-cache showsrc zlib 2>/dev/null)" ]; then $SUDO apt-get update -qq; fi
    return
  fi
  local target=/etc/apt/sources.list.d/krale-halvorin-deb-src.sources entries=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    entries=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /URIs:[ \t]*https?:\/\/deb\.debian\.org\// { gsub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$entries" ]; then
    entries="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  fi
  log "adding Debian source entries in $target"
  printf '%s\n' "$entries" | $SUDO tee "$target" >/dev/null
  $SUDO apt-get update -qq
}

# Versions of a source package that apt offers, newest first.
available_versions() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u -r -V
}

# Downloads the pinned version of a source package once into $SOURCES; prints its version.
# When the archive no longer has it (Debian replaces revisions with point releases), the newest
# downloadable revision of the same upstream version is used instead, and the run says so.
fetch_source() {
  local package=$1 pinned=$2 tarball=$3 digest=$4
  local upstream=${pinned#*:}
  upstream=${upstream%-*}
  mkdir -p "$SOURCES"
  local candidates version
  candidates=$( (
    echo "$pinned"
    available_versions "$package" | while read -r v; do
      local u=${v#*:}
      if [ "${u%-*}" = "$upstream" ] && [ "$v" != "$pinned" ]; then echo "$v"; fi
    done
  ))
  for version in $candidates; do
    local dsc="$SOURCES/${package}_${version#*:}.dsc"
    if [ ! -f "$dsc" ]; then
      log "downloading the source of $package $version" >&2
      local output
      if ! output=$(cd "$SOURCES" && apt-get source -qq --download-only "$package=$version" 2>&1); then
        log "apt-get source $package=$version failed:" >&2
        printf '%s\n' "$output" | sed 's/^/  /' >&2
      fi
    fi
    if [ -f "$dsc" ]; then
      if [ "$version" != "$pinned" ]; then
        log "$package $pinned cannot be downloaded any more; using $version" >&2
      fi
      # The pinned digest protects the upstream code itself; the other files of the package
      # are checked by apt against the signed archive index and by dpkg-source against the .dsc.
      if grep -qF " $tarball" "$dsc" &&
        ! echo "$digest  $SOURCES/$tarball" | sha256sum --check --quiet --status; then
        log "$tarball does not have the pinned SHA-256 $digest; refusing to build it" >&2
        exit 1
      fi
      echo "$version"
      return
    fi
  done
  log "no source of $package $upstream could be downloaded (pinned $pinned)" >&2
  exit 1
}

# Unpacks a source package with Debian's patches applied, checking every file against the .dsc;
# prints the source folder.
unpack_source() {
  local package=$1 version=$2 work=$3
  dpkg-source -q -x "$SOURCES/${package}_${version#*:}.dsc" "$work/src" >/dev/null 2>&1 || {
    log "$package $version does not unpack (or does not match its .dsc)" >&2
    exit 1
  }
  echo "$work/src"
}

build_zlib() {
  local src=$1
  # Its CMake build wants a Windows resource that the dfsg tarball lacks; configure works.
  (cd "$src" && CFLAGS="$OPT_FLAGS" emconfigure ./configure --static --prefix="$PREFIX" &&
    emmake make -j"$JOBS" libz.a && emmake make install)
}

cmake_build() {
  local src=$1 build=$2
  shift 2
  emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS_RELEASE="$OPT_FLAGS" -DCMAKE_CXX_FLAGS_RELEASE="$OPT_FLAGS $CXX_EXTRA" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
}

build_libpng1_6() {
  local src=$1 build=$1/../build
  cmake_build "$src" "$build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_BUILD_ZLIB=OFF \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON
  cmake --build "$build" -j "$JOBS" --target png_static
  cmake --install "$build"
}

build_libjpeg_turbo() {
  local src=$1 build=$1/../build
  # Without the two size_t hints its check fails under emscripten and jchuff.c cannot tell the
  # word size.
  cmake_build "$src" "$build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DSIZE_T=4 -DHAVE_SIZE_T=TRUE
  cmake --build "$build" -j "$JOBS" --target jpeg-static
  # Only the library and its headers: the tools were not built.
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  cp "$build/libjpeg.a" "$PREFIX/lib/"
  cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$build/jconfig.h" "$PREFIX/include/"
}

# The viewer renders one TrueType font: FreeType's TrueType driver, its SFNT tables and the
# anti-aliasing renderer are all it registers. The other formats, the auto-hinter (a font with
# its own hinting program, as the viewer's has, never reaches it), the PostScript glyph names,
# variable, colour and bitmap fonts, Mac resource forks and compressed font streams are left out
# of the module, whose size every viewer download pays for. Each option is checked to be there,
# so that a new FreeType version cannot keep one silently.
FREETYPE_MODULES=(
  "FT_Driver_ClassRec tt_driver_class"
  "FT_Module_Class sfnt_module_class"
  "FT_Renderer_Class ft_smooth_renderer_class"
)
FREETYPE_OPTIONS_OFF=(
  FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES
  FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS
  FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG
  TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS
  TT_CONFIG_OPTION_POSTSCRIPT_NAMES TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF
)

configure_freetype() {
  local config=$1/include/freetype/config entry option
  for entry in "${FREETYPE_MODULES[@]}"; do
    read -r type class <<<"$entry"
    echo "FT_USE_MODULE( $type, $class )"
  done >"$config/ftmodule.h"
  for option in "${FREETYPE_OPTIONS_OFF[@]}"; do
    if ! grep -Eq "^#define +$option\b" "$config/ftoption.h"; then
      echo "FreeType's ftoption.h does not define $option" >&2
      return 1
    fi
    sed -Ei "s|^#define +($option)\b.*|/* #undef \\1 */|" "$config/ftoption.h"
  done
}

build_freetype() {
  local src=$1 build=$1/../build
  configure_freetype "$src"
  cmake_build "$src" "$build" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
}

build_libjsoncpp() {
  local src=$1 build=$1/../build
  cmake_build "$src" "$build" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
}

# Boost is used header-only: a folder holding nothing but a link to Boost's headers, so that
# no other system header can leak into the WebAssembly build.
ensure_boost_headers() {
  if [ ! -d /usr/include/boost ]; then
    log "/usr/include/boost is missing (libboost1.81-dev)" >&2
    exit 1
  fi
  # Made once: replacing the link would pull it away from a build reading through it.
  if [ "$(readlink "$PREFIX/boost-include/boost" || true)" != /usr/include/boost ]; then
    mkdir -p "$PREFIX/boost-include"
    ln -sfn /usr/include/boost "$PREFIX/boost-include/boost"
  fi
}

# The downloaded sources (and apt's source entries) are shared by the runs of every revision: one
# run at a time downloads or unpacks them.
lock_sources() {
  mkdir -p "$SOURCES"
  lock 9 "$SOURCES.lock"
}
unlock_sources() { exec 9>&-; }

build_one() {
  local package=$1 pinned=$2 tarball=$3 digest=$4
  if ls "$STAMPS/${package}_"* >/dev/null 2>&1; then return; fi

  local version work src start
  start=$(date +%s)
  lock_sources
  version=$(fetch_source "$package" "$pinned" "$tarball" "$digest")
  mkdir -p "$CACHE_ROOT/wasm-build"
  work=$(mktemp -d "$CACHE_ROOT/wasm-build/$package.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  src=$(unpack_source "$package" "$version" "$work")
  unlock_sources
  log "building $package $version"
  if ! "build_${package//[-.]/_}" "$src" >"$work/build.log" 2>&1; then
    log "the build of $package failed; the end of its log:" >&2
    tail -40 "$work/build.log" >&2
    exit 1
  fi
  rm -rf "$work"
  trap - EXIT
  touch "$STAMPS/${package}_${version#*:}"
  log "$package $version built in $(($(date +%s) - start)) s"
}

main() {
  if ! command -v emcc >/dev/null || ! command -v dpkg-source >/dev/null; then
    log "emscripten or dpkg-dev is missing: run scripts/install-deps.sh" >&2
    exit 1
  fi
  lock_prefix
  remove_unused_folders
  ensure_boost_headers

  local missing=0 entry
  for entry in "${PINS[@]}"; do
    read -r package _ _ <<<"$entry"
    if ! ls "$STAMPS/${package}_"* >/dev/null 2>&1; then missing=1; fi
  done
  if [ "$missing" -eq 1 ]; then
    lock_sources
    ensure_deb_src
    unlock_sources
  fi

  for entry in "${PINS[@]}"; do
    read -r package version tarball digest <<<"$entry"
    build_one "$package" "$version" "$tarball" "$digest"
  done
  log "up to date in $PREFIX"
}

main
