#!/usr/bin/env bash
# Apply speed and peak memory of the decoder on the encoder benchmark's version
# pairs (bench/common/pairs.sh), in one run, against:
#   - cp -a of the NEW folder: writing the bytes and nothing else, the practical
#     limit of any update into an empty folder;
#   - the per-file patches the encoder benchmark makes (xdelta3 -9, or zstd -19
#     --long=27 --patch-from, for each changed file; zstd -19 for each new
#     file), applied with one decoder process per file as such updaters run.
# Two settings: into a fresh folder (unchanged files copied from OLD) and in
# place on a copy of OLD (the copy not timed; patched files written beside
# their target and renamed over it, dropped files deleted). The package asks
# for rollback and legacy deletion, so an in-place update also ends exactly at
# NEW; one more row shows it in place without rollback (files NEW dropped then
# stay, as the decoder's default keeps them). Each time is the
# median of BENCH_RUNS runs (default 3) with a warm page cache; peak memory is
# the largest resident set of any run (GNU time).
#
# What durability costs: every brambleworth row runs a second time with the
# sync calls turned into no-ops from outside the program (eatmydata's preload
# library), and cp -a gets a durable twin (cp -a && sync -f); a command and
# its twin take turns run by run, so both see the same load. Before timing,
# strace counts the sync calls of each apply, with and without the preload;
# the run stops if any survive the preload. Every setup ends with sync -f, so a
# timed sync flushes the command's own writes, not the untimed setup's.
#
# Usage: bench/decoder/run.sh [NAME@OLD:NEW ...]   (default: bench/common/pairs.sh)
# BW_TOOL=path/to/brambleworth skips the build of the tool; BENCH_PEERS=0 skips
# the peers (their patches take minutes to make) and leaves their rows out.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source bench/common/pairs.sh

runs=${BENCH_RUNS:-3}
peers=${BENCH_PEERS:-1}
bw_bench_tool
command -v eatmydata >/dev/null || { echo "missing: eatmydata (scripts/deps.sh --bench installs it)"; exit 1; }
command -v strace >/dev/null || { echo "missing: strace (scripts/deps.sh --bench installs it)"; exit 1; }

# The environment eatmydata gives a program, taken from the wrapper itself, so
# the no-sync rows start the tool directly, without the wrapper's own
# processes in the time.
nosync=$(eatmydata /usr/bin/env | grep -E '^LD_(PRELOAD|LIBRARY_PATH)=' | sed 's/=\(.*\)/="\1"/' | tr '\n' ' ')
[[ $nosync == *LD_PRELOAD=* ]] || { echo "eatmydata set no LD_PRELOAD"; exit 1; }

out="$root/bench/out/decoder"
mkdir -p "$out"
results="$out/results.md"

now() { date +%s.%N; }

# measure LABEL SETUP COMMAND [LABEL SETUP COMMAND ...]: runs each SETUP
# (untimed) and its COMMAND, BENCH_RUNS rounds, the commands taking turns
# within a round, so that a durable command and its no-sync twin see the same
# load on a shared machine; the median wall seconds go to sec[LABEL], the
# largest resident set (KiB) to kib[LABEL].
declare -A sec kib
measure() {
  local i j label setup command t0 t1 k
  local -A times=() peak=()
  for ((i = 0; i < runs; i++)); do
    for ((j = 1; j <= $#; j += 3)); do
      label=${!j}
      setup=${@:j+1:1}
      command=${@:j+2:1}
      bash -c "$setup"
      sync -f "$out"
      t0=$(now)
      /usr/bin/time -f '%M' -o "$out/rss.txt" bash -c "$command" >/dev/null 2>"$out/stderr.txt" || {
        cat "$out/stderr.txt"
        echo "$label failed"
        exit 1
      }
      t1=$(now)
      times[$label]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')"$'\n'
      k=$(tail -n 1 "$out/rss.txt")
      [ "$k" -gt "${peak[$label]:-0}" ] && peak[$label]=$k
    done
  done
  for label in "${!times[@]}"; do
    sec[$label]=$(printf '%s' "${times[$label]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    kib[$label]=${peak[$label]}
  done
}

# count_syncs LABEL SETUP COMMAND: runs SETUP, then COMMAND once under strace;
# sync_calls[LABEL] becomes "F / S": F calls of fsync and fdatasync, S of
# syncfs and sync, whatever their result (a failed call syncs nothing, but the
# count shows what the program asked for). Untimed.
declare -A sync_calls
count_syncs() {
  local label=$1 setup=$2 command=$3
  bash -c "$setup"
  strace -f -qq -o "$out/strace.txt" -e trace=fsync,fdatasync,syncfs,sync bash -c "$command" >/dev/null 2>&1 || {
    echo "$label failed under strace"
    exit 1
  }
  sync_calls[$label]=$(awk '/resumed>/ { next }
    / (fsync|fdatasync)\(/ { f++ } / (syncfs|sync)\(/ { s++ }
    END { printf "%d / %d", f, s }' "$out/strace.txt")
}

# peer_scripts OLD NEW DIR KIND: makes the patches into DIR/p (as the encoder
# benchmark does) and writes DIR/fresh.sh and DIR/in_place.sh, which rebuild
# NEW from OLD and the patches into the folder given as their one argument.
peer_scripts() {
  local old=$1 new=$2 dir=$3 kind=$4 n=0 f q_old q_new q_p d
  rm -rf "$dir"
  mkdir -p "$dir/p"
  echo 'set -e; t=$1' | tee "$dir/fresh.sh" >"$dir/in_place.sh"
  while IFS= read -r -d '' d; do
    printf 'mkdir -p "$t"/%q\n' "$d" | tee -a "$dir/fresh.sh" >>"$dir/in_place.sh"
  done < <(cd "$new" && find . -mindepth 1 -type d -printf '%P\0' | sort -z)
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    q_old=$(printf '%q' "$old/$f")
    q_new=$(printf '%q' "$f")
    q_p=$(printf '%q' "$dir/p/$n")
    if [ -f "$old/$f" ] && cmp -s "$old/$f" "$new/$f"; then
      echo "cp -p $q_old \"\$t\"/$q_new" >>"$dir/fresh.sh"
    elif [ -f "$old/$f" ]; then
      if [ "$kind" = xdelta3 ]; then
        xdelta3 -e -9 -f -s "$old/$f" "$new/$f" "$dir/p/$n"
        echo "xdelta3 -d -f -s $q_old $q_p \"\$t\"/$q_new" >>"$dir/fresh.sh"
        echo "xdelta3 -d -f -s \"\$t\"/$q_new $q_p \"\$t\"/$q_new.part && mv \"\$t\"/$q_new.part \"\$t\"/$q_new" >>"$dir/in_place.sh"
      else
        zstd -q -19 --long=27 -f --patch-from="$old/$f" "$new/$f" -o "$dir/p/$n" 2>/dev/null
        echo "zstd -q -d --long=27 -f --patch-from=$q_old $q_p -o \"\$t\"/$q_new" >>"$dir/fresh.sh"
        echo "zstd -q -d --long=27 -f --patch-from=\"\$t\"/$q_new $q_p -o \"\$t\"/$q_new.part && mv \"\$t\"/$q_new.part \"\$t\"/$q_new" >>"$dir/in_place.sh"
      fi
    else
      zstd -q -19 -f "$new/$f" -o "$dir/p/$n"
      echo "zstd -q -d -f $q_p -o \"\$t\"/$q_new" | tee -a "$dir/fresh.sh" >>"$dir/in_place.sh"
    fi
  done < <(cd "$new" && find . -type f -printf '%P\0' | sort -z)
  while IFS= read -r -d '' f; do
    [ -f "$new/$f" ] || printf 'rm -f "$t"/%q\n' "$f" >>"$dir/in_place.sh"
  done < <(cd "$old" && find . -type f -printf '%P\0' | sort -z)
  while IFS= read -r -d '' d; do
    [ -d "$new/$d" ] || printf 'rm -rf "$t"/%q\n' "$d" >>"$dir/in_place.sh"
  done < <(cd "$old" && find . -mindepth 1 -type d -printf '%P\0' | sort -rz)
}

check_same() {
  diff -r "$new" "$1" >"$out/diff.txt" || { echo "$2 did not rebuild NEW exactly:"; head "$out/diff.txt"; exit 1; }
}
# Every NEW file and folder present and equal; leftovers of OLD allowed.
check_contains() {
  ! diff -r "$new" "$1" | grep -v "^Only in $1" | grep -q . || { echo "$2 did not rebuild NEW"; exit 1; }
}

if [ $# -gt 0 ]; then pairs=("$@"); else pairs=("${bw_default_pairs[@]}" generated); fi

{
  echo "# Decoder apply benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, median of $runs runs"
  echo
  echo "\"x cp -a\" divides a time by the time of cp -a NEW into an empty folder, \"x cp -a && sync\""
  echo "by that of cp -a NEW && sync -f (the durable limit); \"x ours\" by"
  echo "brambleworth's time in the same setting (above 1: slower than ours)."
  echo "\"no syncs\": the same command with fsync, fdatasync, sync and syncfs made no-ops by"
  echo "eatmydata's preload library. Target file system: $(df -T "$out" | awk 'NR == 2 { print $2 }')."
  echo
} >"$results"

for pair in "${pairs[@]}"; do
  bw_resolve_pair "$pair"
  work="$out/work"
  rm -rf "$work"
  mkdir -p "$work"
  pkg="$work/update.bwp"
  t="$work/target"
  echo "== $title"

  "$tool" build "$old" "$new" -o "$pkg" --rollback --delete-legacy --log "$work/build.log" >/dev/null
  if [ "$peers" = 1 ]; then
    peer_scripts "$old" "$new" "$work/xdelta3" xdelta3
    peer_scripts "$old" "$new" "$work/zstd" zstd
  fi

  count_syncs copy_sync "rm -rf '$t'" "cp -a '$new' '$t' && sync -f '$t'"
  check_same "$t" "cp -a && sync -f"
  # Each apply setting twice: as shipped, and with the sync calls made no-ops.
  # The strace pass checks each one's result; the timed runs the last one's.
  fresh="rm -rf '$t'"
  copy_old="rm -rf '$t' && cp -a '$old' '$t'"
  apply_fresh="'$tool' apply '$pkg' '$old' '$t'"
  apply_in_place="'$tool' apply '$pkg' '$t'"
  apply_no_rollback="'$tool' apply '$pkg' '$t' --no-rollback"
  for variant in durable nosync; do
    prefix=""
    [ $variant = nosync ] && prefix="$nosync"
    count_syncs "ours_fresh_$variant" "$fresh" "$prefix $apply_fresh"
    check_same "$t" "brambleworth apply into a fresh folder ($variant)"
    count_syncs "ours_in_place_$variant" "$copy_old" "$prefix $apply_in_place"
    check_same "$t" "brambleworth apply in place ($variant)"
    count_syncs "ours_no_rollback_$variant" "$copy_old" "$prefix $apply_no_rollback"
    check_contains "$t" "brambleworth apply in place without rollback ($variant)"
  done
  for key in ours_fresh ours_in_place ours_no_rollback; do
    [ "${sync_calls[${key}_nosync]}" = "0 / 0" ] || {
      echo "eatmydata left sync calls in $key: ${sync_calls[${key}_nosync]} (fsync+fdatasync / syncfs+sync)"
      exit 1
    }
  done
  # The copies and the applies into a fresh folder take turns run by run, so
  # the ratios between them see the same load even when it drifts.
  measure copy "$fresh" "cp -a '$new' '$t'" copy_sync "$fresh" "cp -a '$new' '$t' && sync -f '$t'" \
    ours_fresh_durable "$fresh" "$apply_fresh" ours_fresh_nosync "$fresh" "$nosync $apply_fresh"
  check_same "$t" "brambleworth apply into a fresh folder"
  measure ours_in_place_durable "$copy_old" "$apply_in_place" ours_in_place_nosync "$copy_old" "$nosync $apply_in_place"
  check_same "$t" "brambleworth apply in place"
  measure ours_no_rollback_durable "$copy_old" "$apply_no_rollback" \
    ours_no_rollback_nosync "$copy_old" "$nosync $apply_no_rollback"
  check_contains "$t" "brambleworth apply in place without rollback"
  for kind in xdelta3 zstd; do
    [ "$peers" = 1 ] || continue
    measure "${kind}_fresh" "rm -rf '$t' && mkdir '$t'" "bash '$work/$kind/fresh.sh' '$t'"
    check_same "$t" "$kind into a fresh folder"
    measure "${kind}_in_place" "rm -rf '$t' && cp -a '$old' '$t'" "bash '$work/$kind/in_place.sh' '$t'"
    check_same "$t" "$kind in place"
  done

  files=$(find "$new" -type f | wc -l)
  new_bytes=$(du -sb --apparent-size "$new" | cut -f1)
  patch_bytes() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
  declare -A size=([copy]=- [ours]=$(stat -c %s "$pkg") [xdelta3]=- [zstd]=-)
  if [ "$peers" = 1 ]; then
    size[xdelta3]=$(patch_bytes "$work/xdelta3/p")
    size[zstd]=$(patch_bytes "$work/zstd/p")
  fi
  row() {  # label key ours-key size-key
    [ -n "${sec[$2]:-}" ] || return 0
    awk -v l="$1" -v s="${sec[$2]}" -v c="${sec[copy]}" -v d="${sec[copy_sync]}" -v o="${sec[$3]}" \
      -v m="${kib[$2]}" -v z="$4" \
      'BEGIN { printf "| %s | %.3f | %.2f | %.2f | %.2f | %.1f | %s |\n", l, s, s / c, s / d, (o > 0 ? s / o : 0), m / 1024, z }'
  }
  {
    echo "## $title ($files files, $new_bytes bytes in NEW)"
    echo
    echo "| method | apply s | x cp -a | x cp -a && sync | x ours | peak MiB | package/patch bytes |"
    echo "|---|---|---|---|---|---|---|"
    row "cp -a NEW into an empty folder (limit)" copy ours_fresh_durable "-"
    row "cp -a NEW && sync -f (durable limit)" copy_sync ours_fresh_durable "-"
    row "brambleworth apply, fresh folder" ours_fresh_durable ours_fresh_durable "${size[ours]}"
    row "brambleworth apply, fresh folder, no syncs" ours_fresh_nosync ours_fresh_durable "${size[ours]}"
    row "xdelta3 per file, fresh folder" xdelta3_fresh ours_fresh_durable "${size[xdelta3]}"
    row "zstd --patch-from per file, fresh folder" zstd_fresh ours_fresh_durable "${size[zstd]}"
    row "brambleworth apply, in place (rollback, legacy deletion)" ours_in_place_durable ours_in_place_durable "${size[ours]}"
    row "brambleworth apply, in place (rollback, legacy deletion), no syncs" ours_in_place_nosync ours_in_place_durable "${size[ours]}"
    row "brambleworth apply, in place, --no-rollback" ours_no_rollback_durable ours_in_place_durable "${size[ours]}"
    row "brambleworth apply, in place, --no-rollback, no syncs" ours_no_rollback_nosync ours_in_place_durable "${size[ours]}"
    row "xdelta3 per file, in place" xdelta3_in_place ours_in_place_durable "${size[xdelta3]}"
    row "zstd --patch-from per file, in place" zstd_in_place ours_in_place_durable "${size[zstd]}"
    echo
    echo "What durability costs (durable time / time without syncs; sync calls of one run:"
    echo "fsync and fdatasync / syncfs and sync, counted by strace):"
    echo
    echo "| setting | durable s | no syncs s | durable / no syncs | sync calls |"
    echo "|---|---|---|---|---|"
    cost() {  # label durable-key nosync-key calls
      awk -v l="$1" -v d="${sec[$2]}" -v n="${sec[$3]}" -v c="$4" \
        'BEGIN { printf "| %s | %.3f | %.3f | %.2f | %s |\n", l, d, n, (n > 0 ? d / n : 0), c }'
    }
    cost "cp -a NEW (&& sync -f)" copy_sync copy "${sync_calls[copy_sync]}"
    cost "brambleworth apply, fresh folder" ours_fresh_durable ours_fresh_nosync "${sync_calls[ours_fresh_durable]}"
    cost "brambleworth apply, in place (rollback, legacy deletion)" ours_in_place_durable ours_in_place_nosync \
      "${sync_calls[ours_in_place_durable]}"
    cost "brambleworth apply, in place, --no-rollback" ours_no_rollback_durable ours_no_rollback_nosync \
      "${sync_calls[ours_no_rollback_durable]}"
    echo
  } | tee -a "$results"
  rm -rf "$work"
done
echo "Results: $results"
