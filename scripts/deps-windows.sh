#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross build for mingw-w64
# from Debian's own sources, into a prefix the toolchain file finds at
# build/windows-deps:
#   libdeflate  - `apt-get source libdeflate` (deb-src entries are added for the
#                 configured Debian archive when there are none)
#   GoogleTest  - /usr/src/googletest (libgtest-dev), or `apt-get source googletest`
#   xxHash      - Debian's header, compiled once into a static library
#   CLI11       - Debian's headers
# and wxWidgets 3.2 for MSW, static, for the desktop builder, into a second
# prefix at build/windows-wx (`apt-get source wxwidgets3.2`; the longest step
# by far the first time: the README gives the measured time).
# Each prefix lives outside the checkout, keyed by the versions it was built
# from, so a fresh clone on the same machine links to it in a second; delete
# the cache folder to force a rebuild. Run scripts/deps.sh --windows first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
key="deflate-$(version_of libdeflate-dev)_gtest-$(version_of googletest)_xxhash-$(version_of libxxhash-dev)"
key+="_cli11-$(version_of libcli11-dev)_gcc-$($cxx -dumpversion)"
key=${key//[^A-Za-z0-9._-]/_}
cache=${BW_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brambleworth}
prefix="$cache/mingw64-$key"

link_prefix() {
  mkdir -p build
  ln -sfn "$prefix" build/windows-deps
  echo "windows deps: $prefix"
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# apt-get source needs deb-src entries; Debian images usually ship only binary ones.
ensure_deb_src() {
  if apt-get source --print-uris libdeflate >/dev/null 2>&1; then return; fi
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    sed -e 's/^Types: *deb$/Types: deb-src/' "$sources" | $sudo tee /etc/apt/sources.list.d/brambleworth-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/brambleworth-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

build_base() {
  staging="$prefix.partial"
  rm -rf "$staging"
  mkdir -p "$staging/include" "$staging/lib"

  echo "== libdeflate for mingw-w64"
  ensure_deb_src
  (cd "$work" && apt-get source -qq libdeflate >/dev/null 2>&1)
  deflate_src=$(find "$work" -maxdepth 1 -type d -name 'libdeflate-*' | head -n 1)
  [ -n "$deflate_src" ] || { echo "apt-get source libdeflate gave no source tree" >&2; exit 1; }
  if [ -f "$deflate_src/Makefile" ]; then
    # Its Makefile names the static library libdeflatestatic.lib for a mingw target.
    make -C "$deflate_src" -j "$jobs" CC="$cc" AR=x86_64-w64-mingw32-ar libdeflatestatic.lib >/dev/null
    cp "$deflate_src/libdeflatestatic.lib" "$staging/lib/libdeflate.a"
  else
    cmake -S "$deflate_src" -B "$work/deflate-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" -DCMAKE_INSTALL_PREFIX="$staging" \
      -DLIBDEFLATE_BUILD_SHARED_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF >/dev/null
    cmake --build "$work/deflate-build" -j "$jobs" >/dev/null
    cmake --install "$work/deflate-build" >/dev/null
  fi
  cp "$deflate_src/libdeflate.h" "$staging/include/"

  echo "== GoogleTest for mingw-w64"
  gtest_src=/usr/src/googletest
  if [ ! -f "$gtest_src/CMakeLists.txt" ]; then
    (cd "$work" && apt-get source -qq googletest >/dev/null 2>&1)
    gtest_src=$(find "$work" -maxdepth 1 -type d -name 'googletest-*' | head -n 1)
  fi
  cmake -S "$gtest_src" -B "$work/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" -DCMAKE_INSTALL_PREFIX="$staging" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$work/gtest-build" -j "$jobs" >/dev/null
  cmake --install "$work/gtest-build" >/dev/null

  echo "== xxHash and CLI11 headers"
  cp /usr/include/xxhash.h "$staging/include/"
  [ -f /usr/include/xxh3.h ] && cp /usr/include/xxh3.h "$staging/include/"
  printf '#define XXH_STATIC_LINKING_ONLY\n#define XXH_IMPLEMENTATION\n#include "xxhash.h"\n' >"$work/xxhash.c"
  $cc -O2 -c -I"$staging/include" "$work/xxhash.c" -o "$work/xxhash.o"
  x86_64-w64-mingw32-ar rcs "$staging/lib/libxxhash.a" "$work/xxhash.o"
  cp -r /usr/include/CLI "$staging/include/"

  touch "$staging/.complete"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
}
[ -f "$prefix/.complete" ] || build_base
link_prefix

# wxWidgets for MSW. Debian's source strips the bundled png, jpeg, tiff and
# expat, so those stay out (the builder's Windows pictures are XPM); zlib is
# the mingw one from libz-mingw-w64-dev. The key holds the options too, so a
# change to them builds a new prefix instead of reusing a stale one.
wx_options=(--host=x86_64-w64-mingw32 --disable-shared --with-msw
  --without-libtiff --without-libpng --without-libjpeg --without-expat
  --disable-xrc --disable-svg --disable-stc --disable-webview --disable-mediactrl
  --disable-richtext --with-zlib=sys --with-regex=builtin)
# The Linux build's package comes from the same source, so its version names it.
wx_version=$(version_of libwxgtk3.2-dev)
wx_key="wx-$wx_version"_"gcc-$($cxx -dumpversion)"_"opts-$(printf '%s ' "${wx_options[@]}" | md5sum | cut -c1-8)"
wx_key=${wx_key//[^A-Za-z0-9._-]/_}
wx_prefix="$cache/mingw64-wxmsw-$wx_key"

build_wx() {
  echo "== wxWidgets for MSW (static; the first build takes a while)"
  local started=$SECONDS
  ensure_deb_src
  (cd "$work" && apt-get source -qq "wxwidgets3.2=$wx_version" >/dev/null 2>&1 ||
    apt-get source -qq wxwidgets3.2 >/dev/null 2>&1)
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
  [ -n "$src" ] || { echo "apt-get source wxwidgets3.2 gave no source tree" >&2; exit 1; }
  # Configured for its final place (wx-config names it); the marker file says
  # the install finished.
  rm -rf "$wx_prefix"
  mkdir -p "$work/wx-build"
  (cd "$work/wx-build" &&
    CC=$cc CXX=$cxx "$src/configure" --prefix="$wx_prefix" "${wx_options[@]}" >configure.log 2>&1) ||
    { tail -n 40 "$work/wx-build/configure.log" >&2; exit 1; }
  make -C "$work/wx-build" -j "$jobs" >"$work/wx-build/make.log" 2>&1 ||
    { tail -n 60 "$work/wx-build/make.log" >&2; exit 1; }
  make -C "$work/wx-build" install >/dev/null 2>&1
  touch "$wx_prefix/.complete"
  echo "wxWidgets for MSW built in $((SECONDS - started)) s"
}
[ -f "$wx_prefix/.complete" ] || build_wx
mkdir -p build
ln -sfn "$wx_prefix" build/windows-wx
echo "windows wxWidgets: $wx_prefix"
