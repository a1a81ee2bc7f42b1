#!/usr/bin/env bash
# The main job: build an update package from two versions of a real application
# folder, apply it to a copy of the old version, prove the result equals the new
# version byte for byte (contents, empty folders, zero-size files, modes), and
# report package size, build time and apply time.
#
# The two versions are npm packages (unpacked `npm pack` tarballs); choose
# another pair with DEMO_PACKAGE, DEMO_OLD and DEMO_NEW. Without a reachable
# registry a generated pair of trees stands in. BW_TOOL=path/to/brambleworth
# skips building the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

demo_package=${DEMO_PACKAGE:-typescript}
demo_old=${DEMO_OLD:-5.4.5}
demo_new=${DEMO_NEW:-5.5.4}

bash scripts/deps.sh
if ! command -v npm >/dev/null 2>&1; then
  echo "Installing: npm"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi

if [ -z "${BW_TOOL:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
  tool="$root/build/release/cli/brambleworth"
else
  tool=$BW_TOOL  # an already built tool
fi

work="$root/build/demo"
rm -rf "$work"
mkdir -p "$work"
old="$work/old"
new="$work/new"
target="$work/target"
pkg="$work/update.bwp"

# Seconds since the epoch with nanoseconds, for timing.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Unpacks NAME@VERSION into a folder (the tarball's "package/" prefix removed).
fetch() {
  local wanted=$1 into=$2 tgz
  tgz=$(cd "$work" && npm pack "$wanted" --silent --cache "$work/npm-cache" 2>/dev/null | tail -n 1) || return 1
  [ -n "$tgz" ] && [ -f "$work/$tgz" ] || return 1
  mkdir -p "$into"
  tar -xzf "$work/$tgz" -C "$into" --strip-components=1
}

echo
if fetch "$demo_package@$demo_old" "$old" && fetch "$demo_package@$demo_new" "$new"; then
  source_text="npm package $demo_package, version $demo_old to $demo_new"
else
  echo "The npm registry is unreachable; using a generated pair of trees instead."
  rm -rf "$old" "$new"
  python3 bench/common/generate_pair.py "$old" "$new"
  source_text="a generated pair of trees"
fi
# Give the new version what release folders often carry, so the check covers
# it too: an empty folder, a zero-size file and a file whose mode changes.
mkdir -p "$new/var/cache/empty"
: >"$new/var/RELEASE_NOTES_PENDING"
first_file=$(cd "$new" && find . -type f -name '*.js' | sort | head -n 1)
[ -n "$first_file" ] && chmod 755 "$new/$first_file"

echo "== Building the package: $source_text"
t0=$(now)
# The package asks for rollback and legacy deletion: an in-place update then
# ends exactly at NEW, files the new version dropped included.
"$tool" build "$old" "$new" -o "$pkg" --rollback --delete-legacy --log "$work/build.log"
t1=$(now)

echo "== Applying it to a copy of the old version"
cp -a "$old" "$target"
t2=$(now)
"$tool" apply "$pkg" "$target" --log "$work/apply.log"
t3=$(now)

echo "== Comparing the result with the new version"
# Path, kind and mode of everything, and the size of every file (a folder's
# own size depends on its history, not on what it holds).
listing() {
  (cd "$1" && { find . -mindepth 1 -type f -printf '%P f %m %s\n'; find . -mindepth 1 ! -type f -printf '%P %y %m\n'; } |
    LC_ALL=C sort)
}
if ! diff -r "$new" "$target" >"$work/diff.txt" || ! diff <(listing "$new") <(listing "$target") >>"$work/diff.txt"; then
  echo "MISMATCH: the updated folder differs from the new version:"
  head -n 40 "$work/diff.txt"
  exit 1
fi

files=$(find "$new" -type f | wc -l)
folders=$(find "$new" -mindepth 1 -type d | wc -l)
new_bytes=$(du -sb "$new" | cut -f1)
pkg_bytes=$(stat -c %s "$pkg")
echo
echo "Identical: $files files and $folders folders (contents, empty folders, zero-size files, modes)."
printf 'NEW folder:   %12d bytes\n' "$new_bytes"
printf 'Package:      %12d bytes (%.2f%% of the NEW folder)\n' "$pkg_bytes" \
  "$(awk -v a="$pkg_bytes" -v b="$new_bytes" 'BEGIN { print 100 * a / b }')"
echo "Build time:   $(elapsed "$t0" "$t1") s"
echo "Apply time:   $(elapsed "$t2" "$t3") s"
echo "Logs: $work/build.log, $work/apply.log"
