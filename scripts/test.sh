#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release preset and runs
# CTest, cross-builds the Windows preset and runs its tests under Wine, then
# builds the libFuzzer targets with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

# Windows: the same sources cross-built with mingw-w64, their tests under Wine
# (BW_SKIP_WINDOWS=1 leaves this out on a machine without the packages).
if [ "${BW_SKIP_WINDOWS:-0}" != 1 ]; then
  bash scripts/deps.sh --windows
  bash scripts/deps-windows.sh
  export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all
  # The first start makes the prefix, once per checkout.
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows -j "$jobs"
  # Packages and signatures between the Linux tool and brambleworth.exe.
  bash scripts/cross-system-test.sh
fi

# Fuzzers: a short, fixed number of runs each under AddressSanitizer.
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"   # only the bw_fuzzers targets
runs=${BW_FUZZ_RUNS:-100000}
for f in build/fuzz/fuzzers/fuzz_*; do
  [ -x "$f" ] || continue
  n=$runs
  # A whole decode per input touches the disk: far fewer runs in the same time.
  [ "$(basename "$f")" = fuzz_package_decode ] && n=${BW_FUZZ_DECODE_RUNS:-4000}
  echo "== $(basename "$f"): $n runs"
  "$f" -runs="$n" -max_len=65536 -rss_limit_mb=4096 -timeout=30 -print_final_stats=0 >"$f.log" 2>&1 \
    || { tail -n 60 "$f.log"; exit 1; }
done
echo "fuzzers: all passed"
