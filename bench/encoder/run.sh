#!/usr/bin/env bash
# Build speed and package size of the encoder (default method and --method
# thorough) on version pairs of real applications and on a generated pair, in
# one run, against per-file peers over the same changed files:
#   - xdelta3 -9 for every changed file, zstd -19 for every new file;
#   - zstd -19 --long=27 --patch-from for every changed file, zstd -19 for every
#     new file.
# Unchanged files cost the peers nothing (they stay in OLD); one process per
# file, as such updaters run. For each method: total package bytes, build
# seconds (wall) and peak memory (largest resident set, GNU time -v), each also
# as a ratio to ours.
#
# Usage: bench/encoder/run.sh [NAME@OLD:NEW ...]   (default: bench/common/pairs.sh)
# BW_TOOL=path/to/brambleworth skips the build of the tool.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source bench/common/pairs.sh

bw_bench_tool

out="$root/bench/out/encoder"
mkdir -p "$out"
results="$out/results.md"

# measure LABEL COMMAND...: wall seconds and peak resident KiB into sec[LABEL], kib[LABEL].
declare -A sec kib bytes
measure() {
  local label=$1
  shift
  /usr/bin/time -v -o "$out/time.txt" "$@" >/dev/null 2>"$out/stderr.txt" || {
    cat "$out/stderr.txt"
    echo "$label failed"
    exit 1
  }
  sec[$label]=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$out/time.txt")
  kib[$label]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$out/time.txt")
}

# peer_script OLD NEW DIR KIND: writes DIR/make.sh, which makes one patch per
# changed file and one compressed file per new file into DIR/p.
peer_script() {
  local old=$1 new=$2 dir=$3 kind=$4 n=0
  rm -rf "$dir"
  mkdir -p "$dir/p"
  echo 'set -e' >"$dir/make.sh"
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    if [ -f "$old/$f" ] && cmp -s "$old/$f" "$new/$f"; then
      continue
    elif [ -f "$old/$f" ] && [ "$kind" = xdelta3 ]; then
      printf 'xdelta3 -e -9 -f -s %q %q %q\n' "$old/$f" "$new/$f" "$dir/p/$n" >>"$dir/make.sh"
    elif [ -f "$old/$f" ]; then
      printf 'zstd -q -19 --long=27 -f --patch-from=%q %q -o %q\n' "$old/$f" "$new/$f" "$dir/p/$n" >>"$dir/make.sh"
    else
      printf 'zstd -q -19 -f %q -o %q\n' "$new/$f" "$dir/p/$n" >>"$dir/make.sh"
    fi
  done < <(cd "$new" && find . -type f -printf '%P\0' | sort -z)
}

if [ $# -gt 0 ]; then pairs=("$@"); else pairs=("${bw_default_pairs[@]}" generated); fi

{
  echo "# Encoder build benchmark, $(date -u +%Y-%m-%d), $(nproc) cores"
  echo
  echo "Ratios are the method's figure divided by brambleworth's (above 1: larger or slower than ours)."
  echo
} >"$results"

for pair in "${pairs[@]}"; do
  bw_resolve_pair "$pair"
  work="$out/work"
  rm -rf "$work"
  mkdir -p "$work"
  echo "== $title"

  measure ours "$tool" build "$old" "$new" -o "$work/update.bwp" --log "$work/build.log"
  bytes[ours]=$(stat -c %s "$work/update.bwp")
  measure thorough "$tool" build "$old" "$new" --method thorough -o "$work/thorough.bwp" --log "$work/thorough.log"
  bytes[thorough]=$(stat -c %s "$work/thorough.bwp")
  for kind in xdelta3 zstd; do
    peer_script "$old" "$new" "$work/$kind" "$kind"
    measure "$kind" bash "$work/$kind/make.sh"
    bytes[$kind]=$(find "$work/$kind/p" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  done

  files=$(find "$new" -type f | wc -l)
  new_bytes=$(du -sb --apparent-size "$new" | cut -f1)
  row() {
    awk -v l="$1" -v b="${bytes[$2]}" -v s="${sec[$2]}" -v m="${kib[$2]}" \
      -v b0="${bytes[ours]}" -v s0="${sec[ours]}" -v m0="${kib[ours]}" \
      'BEGIN { printf "| %s | %d | %.2f | %.2f | %.2f | %.1f | %.2f |\n", l, b, b / b0, s, (s0 > 0 ? s / s0 : 0), m / 1024, m / m0 }'
  }
  {
    echo "## $title ($files files, $new_bytes bytes in NEW)"
    echo
    echo "| method | package bytes | x ours | build s | x ours | peak MiB | x ours |"
    echo "|---|---|---|---|---|---|---|"
    row "brambleworth build" ours
    row "brambleworth build --method thorough" thorough
    row "xdelta3 -9 per file + zstd -19 new" xdelta3
    row "zstd -19 --long=27 --patch-from per file + zstd -19 new" zstd
    echo
    awk -v bt="${bytes[thorough]}" -v bx="${bytes[xdelta3]}" -v b0="${bytes[ours]}" \
      -v st="${sec[thorough]}" -v s0="${sec[ours]}" -v sx="${sec[xdelta3]}" \
      'BEGIN { printf "Thorough: %.2f x the bytes of xdelta3 -9, %.2f x the specified package; build %.2f x the xdelta3 driver. Specified build: %.3f x the xdelta3 driver.\n", bt / bx, bt / b0, st / sx, s0 / sx }'
    echo
  } | tee -a "$results"
  rm -rf "$work"
done
echo "Results: $results"
