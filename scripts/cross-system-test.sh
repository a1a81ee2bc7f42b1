#!/usr/bin/env bash
# Packages cross between the two builds of the tool: one built by the Linux
# brambleworth is applied by brambleworth.exe under Wine and gives NEW exactly,
# and the reverse; a package signed on Linux verifies under Wine. Run after
# both presets are built (scripts/test.sh does); skips with a message when
# either build or Wine is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$PWD/build/release/cli/brambleworth
windows=$PWD/build/windows/cli/brambleworth.exe
if [ ! -x "$linux" ] || [ ! -f "$windows" ] || ! command -v wine >/dev/null; then
  echo "cross-system test: skipped (needs $linux, $windows and wine)"
  exit 0
fi
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wine} WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { timeout 600 wine "$windows" "$@"; }
failures=0
passes=0
check() {  # name, then the command that must succeed
  local name=$1; shift
  if "$@" >"$work/log" 2>&1; then echo "PASS $name"; passes=$((passes + 1)); else echo "FAIL $name"; cat "$work/log"; failures=$((failures + 1)); fi
}

# A small OLD/NEW pair: changed, added, removed and unchanged files, a
# read-only file, a name past 260 characters and a non-ASCII name.
make_pair() {
  local root=$1
  mkdir -p "$root/old/sub" "$root/new/sub"
  head -c 200000 /dev/urandom >"$root/old/big.bin"
  { head -c 100000 "$root/old/big.bin"; echo changed; tail -c 90000 "$root/old/big.bin"; } >"$root/new/big.bin"
  echo same >"$root/old/same.txt"; cp "$root/old/same.txt" "$root/new/same.txt"
  echo gone >"$root/old/sub/gone.txt"
  echo "new file" >"$root/new/sub/ünïcode.txt"
  echo "locked v1" >"$root/old/readonly.txt"; echo "locked v2" >"$root/new/readonly.txt"
  chmod a-w "$root/old/readonly.txt"
  local deep=sub
  for _ in 1 2 3 4 5 6; do deep="$deep/$(printf 'd%.0s' {1..40})"; done
  mkdir -p "$root/old/$deep" "$root/new/$deep"
  echo "long v1" >"$root/old/$deep/long_name_file.txt"; echo "long v2" >"$root/new/$deep/long_name_file.txt"
}
same_tree() { diff -r "$1" "$2"; }

# Linux builds, Windows applies (into a fresh folder, the folders by Z: paths).
make_pair "$work/a"
check "linux build" "$linux" build "$work/a/old" "$work/a/new" -o "$work/a/update.pkg"
check "windows apply of a linux package" win apply "Z:$work/a/update.pkg" "Z:$work/a/old" "Z:$work/a/out"
check "windows result equals NEW" same_tree "$work/a/new" "$work/a/out"

# Windows builds, Linux applies.
make_pair "$work/b"
check "windows build" win build "Z:$work/b/old" "Z:$work/b/new" -o "Z:$work/b/update.pkg"
chmod u+w "$work/b/old/readonly.txt"
check "linux apply of a windows package" "$linux" apply "$work/b/update.pkg" "$work/b/old" "$work/b/out"
check "linux result equals NEW" same_tree "$work/b/new" "$work/b/out"

# Signed on Linux, verified (and applied) under Wine.
make_pair "$work/c"
mkdir -p "$work/c/keys"
check "linux keygen" "$linux" keygen "$work/c/private.pem" "$work/c/keys/Brambleworth_public_key.bin"
check "linux signed build" "$linux" build --sign "$work/c/private.pem" "$work/c/old" "$work/c/new" -o "$work/c/update.pkg"
check "windows verify of a linux signature" win verify --key-folder "Z:$work/c/keys" "Z:$work/c/update.pkg"
cp "$work/c/update.pkg" "$work/c/tampered.pkg"
printf 'X' | dd of="$work/c/tampered.pkg" bs=1 seek=$(($(stat -c %s "$work/c/tampered.pkg") - 100)) conv=notrunc 2>/dev/null
check "windows refuses a tampered package" bash -c "! timeout 600 wine '$windows' verify --key-folder 'Z:$work/c/keys' 'Z:$work/c/tampered.pkg'"
# Signing under Wine needs a stored private key imported into CNG, which
# Wine's CNG does not do for P-384; Windows itself does.
echo "SKIP windows sign (Wine's CNG cannot import a P-384 private key)"

echo "cross-system: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
