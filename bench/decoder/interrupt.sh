#!/usr/bin/env bash
# What an interrupted in-place update leaves, and how long running it again
# takes. For each setting (rollback or not) and each signal (INT, as Ctrl-C,
# and KILL), the apply on a fresh copy of OLD is stopped at 25, 50 and 75 % of
# the median time of an uninterrupted apply; then the folder's entries that
# are neither NEW's nor OLD's are listed, the same command is run again and
# timed, and its result compared with NEW.
#
# Usage: bench/decoder/interrupt.sh [NAME@OLD:NEW | generated]   (default: generated)
# BW_TOOL=path/to/brambleworth skips the build of the tool; BENCH_RUNS (default 5).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common/pairs.sh
runs=${BENCH_RUNS:-5}
bw_bench_tool
bw_resolve_pair "${1:-generated}"
out="$(pwd)/bench/out/decoder/interrupt"
rm -rf "$out"
mkdir -p "$out"
pkg="$out/update.bwp"
t="$out/target"
"$tool" build "$old" "$new" -o "$pkg" --rollback --delete-legacy --log "$out/build.log" >/dev/null
now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
fresh() { rm -rf "$t" && cp -a "$old" "$t" && sync -f "$t"; }
timed() {  # command...: prints wall seconds
  local t0 t1
  t0=$(now)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}
# Entries of the target that are neither NEW's nor OLD's (work files, the
# journal, rollback folders).
extras() {
  comm -23 <(cd "$t" && find . -mindepth 1 | sort) \
    <({ (cd "$new" && find . -mindepth 1); (cd "$old" && find . -mindepth 1); } | sort -u)
}
echo "# Interrupted in-place applies: $title, median of $runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| setting | signal | at | left beside NEW/OLD (entries) | rerun s | normal s |"
echo "|---|---|---|---|---|---|"
for setting in rollback no-rollback; do
  args=("$tool" apply "$pkg" "$t")
  [ $setting = no-rollback ] && args+=(--no-rollback)
  normal=$(for ((i = 0; i < runs; i++)); do fresh; timed "${args[@]}"; done | median)
  for signal in INT KILL; do
    for pct in 25 50 75; do
      lefts=()
      reruns=$(for ((i = 0; i < runs; i++)); do
        fresh
        "${args[@]}" >/dev/null 2>&1 &
        pid=$!
        sleep "$(awk -v n="$normal" -v p="$pct" 'BEGIN { printf "%.4f", n * p / 100 }')"
        kill -"$signal" "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        extras >"$out/extras.$i"; cp "$out/extras.$i" "$out/left-$setting-$signal-$pct-$i.txt"
        timed "${args[@]}"
        if [ $setting = rollback ]; then
          diff -r "$new" "$t" >/dev/null || { echo "rerun did not rebuild NEW" >&2; exit 1; }
        else
          ! diff -r "$new" "$t" | grep -v "^Only in $t" | grep -q . || { echo "rerun did not rebuild NEW" >&2; exit 1; }
        fi
      done | median)

      kinds=$(cat "$out"/extras.* | wc -l)
      echo "| $setting | $signal | $pct % | $kinds over $runs runs | $reruns | $normal |"
      rm -f "$out"/extras.*
    done
  done
done
