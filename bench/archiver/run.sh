#!/usr/bin/env bash
# Size and speed of Harrowbox64 against `tar | xz -9` and
# `tar | zstd -19 --long=27` on real folder trees, all in one run, with the
# Harrowbox figures also given as ratios to each peer, and the peak memory of
# every pack and unpack: the largest resident set GNU time (/usr/bin/time)
# reports for the compressing or decompressing process (tar's own few MiB
# are left out).
#
# Trees: the installed contents of two npm packages (typescript 5.4.5 and
# @esbuild/linux-x64 0.20.2, fetched once into bench/data/archiver/) and a
# copy of /usr/share/doc with links resolved. Every tool runs on one thread.
#
#   bash bench/archiver/run.sh            # all trees
#   HARROWBOX=/path/to/Harrowbox64 bash bench/archiver/run.sh   # skip the build
#   BENCH_TREES="typescript" bash bench/archiver/run.sh          # a subset
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
data=$repo/bench/data/archiver
out=$repo/bench/out/archiver
mkdir -p "$data" "$out"

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
command -v xz >/dev/null || missing+=(xz-utils)
command -v zstd >/dev/null || missing+=(zstd)
command -v npm >/dev/null || missing+=(npm)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_if_needed apt-get update -qq
  sudo_if_needed apt-get install -y -qq "${missing[@]}"
fi

# The program, from the release preset unless one is named.
if [ -z "${HARROWBOX:-}" ]; then
  (cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release -j2 --target Harrowbox64 >/dev/null)
  HARROWBOX=$repo/build/release/archiver/Harrowbox64
fi

fetch_npm() {  # package@version, folder name
  local wanted=$1 name=$2
  [ -d "$data/$name" ] && return
  local tgz
  tgz=$(cd "$data" && npm pack --silent "$wanted" | tail -n 1)
  mkdir -p "$data/$name"
  tar xzf "$data/$tgz" -C "$data/$name"
}

copy_docs() {
  [ -d "$data/usr-share-doc" ] && return
  mkdir -p "$data/usr-share-doc"
  # h: follow links, so every tool sees the same plain files.
  tar chf - -C /usr/share doc 2>/dev/null | tar xf - -C "$data/usr-share-doc" || true
}

trees=${BENCH_TREES:-"typescript esbuild usr-share-doc"}
for t in $trees; do
  case $t in
    typescript) fetch_npm typescript@5.4.5 typescript ;;
    esbuild) fetch_npm @esbuild/linux-x64@0.20.2 esbuild ;;
    usr-share-doc) copy_docs ;;
    *) echo "unknown tree $t" >&2; exit 2 ;;
  esac
done

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
mbps() { awk -v n="$1" -v s="$2" 'BEGIN { if (s <= 0) s = 0.001; printf "%.1f", n / 1048576 / s }'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", 100 * a / b }'; }
times() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# peak FILE COMMAND...: runs COMMAND, keeping its largest resident set (KiB) in FILE.
peak() { local f=$1; shift; /usr/bin/time -f %M -o "$f" "$@"; }
mib_of() { awk '{ printf "%.0f", $1 / 1024 }' "$1"; }

# Fingerprint of the non-empty files (what Harrowbox archives) of a tree.
fingerprint() { (cd "$1" && find . -type f -size +0 -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16); }

report=$out/results.md
{
  echo "Harrowbox64 against tar|xz -9 and tar|zstd -19 --long=27 ($(date -u +%Y-%m-%d), $(nproc) cores, one thread each)"
  echo
  echo "| tree | files | MiB | tool | size MiB | size % | pack MiB/s | unpack MiB/s | pack peak MiB | unpack peak MiB |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
} >"$report"
ratios=""

for t in $trees; do
  src=$data/$t
  files=$(find "$src" -type f -size +0 | wc -l)
  bytes=$(find "$src" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  expect=$(fingerprint "$src")
  work=$out/$t
  rm -rf "$work"
  mkdir -p "$work"

  # Harrowbox64
  a=$(now); peak "$work/h_pack.kib" "$HARROWBOX" e "$work/a.hrwb" "$src" >"$work/e.log"; b=$(now)
  h_pack=$(seconds "$a" "$b")
  a=$(now); peak "$work/h_unpack.kib" "$HARROWBOX" d "$work/a.hrwb" "$work/h" >"$work/d.log"; b=$(now)
  h_unpack=$(seconds "$a" "$b")
  grep -q "Done\.$" "$work/d.log" || { echo "Harrowbox64 d failed on $t" >&2; exit 1; }
  [ "$(fingerprint "$work/h")" = "$expect" ] || { echo "Harrowbox64 round trip differs on $t" >&2; exit 1; }
  h_size=$(stat -c %s "$work/a.hrwb")

  # tar | xz -9
  a=$(now); tar cf - -C "$src" . | peak "$work/x_pack.kib" xz -9 -T1 >"$work/a.tar.xz"; b=$(now)
  x_pack=$(seconds "$a" "$b")
  mkdir -p "$work/x"
  a=$(now); peak "$work/x_unpack.kib" xz -dc "$work/a.tar.xz" | tar xf - -C "$work/x"; b=$(now)
  x_unpack=$(seconds "$a" "$b")
  x_size=$(stat -c %s "$work/a.tar.xz")

  # tar | zstd -19 --long=27
  a=$(now); tar cf - -C "$src" . | peak "$work/z_pack.kib" zstd -q -19 --long=27 -T1 -o "$work/a.tar.zst"; b=$(now)
  z_pack=$(seconds "$a" "$b")
  mkdir -p "$work/z"
  a=$(now); peak "$work/z_unpack.kib" zstd -q -dc --long=27 "$work/a.tar.zst" | tar xf - -C "$work/z"; b=$(now)
  z_unpack=$(seconds "$a" "$b")
  z_size=$(stat -c %s "$work/a.tar.zst")

  mib=$(awk -v n="$bytes" 'BEGIN { printf "%.1f", n / 1048576 }')
  row() {  # tool size pack unpack prefix-of-the-peak-files
    printf '| %s | %s | %s | %s | %.2f | %s | %s | %s | %s | %s |\n' "$t" "$files" "$mib" "$1" \
      "$(awk -v n="$2" 'BEGIN { print n / 1048576 }')" "$(pct "$2" "$bytes")" \
      "$(mbps "$bytes" "$3")" "$(mbps "$bytes" "$4")" \
      "$(mib_of "$work/$5_pack.kib")" "$(mib_of "$work/$5_unpack.kib")" >>"$report"
  }
  row Harrowbox64 "$h_size" "$h_pack" "$h_unpack" h
  row "tar+xz -9" "$x_size" "$x_pack" "$x_unpack" x
  row "tar+zstd -19 --long=27" "$z_size" "$z_pack" "$z_unpack" z

  ratios+="| $t | $(times "$h_size" "$x_size") | $(times "$x_pack" "$h_pack") | $(times "$x_unpack" "$h_unpack")"
  ratios+=" | $(times "$h_size" "$z_size") | $(times "$z_pack" "$h_pack") | $(times "$z_unpack" "$h_unpack") |"$'\n'
  rm -rf "$work/h" "$work/x" "$work/z"
done

{
  echo
  echo "Harrowbox64 as a multiple of each peer (size: below 1 is smaller; speed: above 1 is faster)"
  echo
  echo "| tree | size / xz | pack speed / xz | unpack speed / xz | size / zstd | pack speed / zstd | unpack speed / zstd |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s' "$ratios"
} >>"$report"

cat "$report"
