#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests (the desktop builder's
# under a virtual X server) and the fuzzers need, when any of them is missing.
# --bench adds the benchmark's comparison tools; --windows the mingw-w64 cross
# compilers, Wine to run their programs and tests, and what scripts/deps-windows.sh
# needs to build the third-party libraries for them from Debian's sources.
# Safe to run again: it does nothing once all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev zlib1g-dev libssl-dev libxxhash-dev libcli11-dev
  libwxgtk3.2-dev xvfb xauth fonts-dejavu-core
)
if [ "${1:-}" = "--bench" ]; then
  # eatmydata turns the decoder's syncs into no-ops, so the decoder benchmark can
  # show what durability costs; strace counts the sync calls it removes.
  packages+=(xdelta3 zstd xz-utils hyperfine time eatmydata strace)
  # npm fetches the real version pairs; a Node.js installed outside Debian's
  # packages would conflict with Debian's, so it is kept when it has npm.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 dpkg-dev make)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
