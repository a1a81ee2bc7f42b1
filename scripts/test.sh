#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release preset and runs
# CTest, then builds the libFuzzer targets with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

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
