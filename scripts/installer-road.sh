#!/usr/bin/env bash
# The installer road on Windows, run under Wine: an update package built and
# deployed by the Linux tool with the Windows stub in front, copied into a copy
# of OLD and run there with --yes, must leave exactly NEW; run on another
# folder with --target, the same; a damaged installer must fail and leave its
# folder as it was.
#
#   installer-road.sh LINUX_BRAMBLEWORTH WINDOWS_STUB
#
# Exits 77 (skipped) when the Linux tool or Wine is missing.
set -euo pipefail
tool=${1:?the Linux brambleworth program}
stub=${2:?the Windows installer stub}
if [ ! -x "$tool" ]; then
  echo "skipped: no Linux build of brambleworth at $tool (cmake --preset release && cmake --build --preset release --target brambleworth)"
  exit 77
fi
command -v wine >/dev/null || { echo "skipped: wine is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
old=$work/old new=$work/new
mkdir -p "$old/docs" "$new/docs" "$new/added/deeper"
printf 'kept as it is\n' >"$old/same.txt"; cp "$old/same.txt" "$new/same.txt"
head -c 300000 /dev/urandom >"$old/program.bin"
{ head -c 150000 "$old/program.bin"; head -c 5000 /dev/urandom; tail -c 150000 "$old/program.bin"; } >"$new/program.bin"
printf 'version 1\n' >"$old/docs/readme.txt"; printf 'version 2, with more to say\n' >"$new/docs/readme.txt"
head -c 20000 /dev/urandom >"$new/added/deeper/new.dat"

"$tool" build "$old" "$new" -o "$work/update.bwp" -q
"$tool" deploy "$work/update.bwp" -o "$work/setup.exe" --stub "$stub" -q

# Compares a folder with NEW, leaving out the installer.
same_as_new() { diff -r -x setup.exe "$new" "$1"; }
run() { (cd "$work" && wine "$@"); }

# 1. The installer in the folder it updates.
cp -r "$old" "$work/app"; cp "$work/setup.exe" "$work/app/"
run "$work/app/setup.exe" --yes >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; echo "FAIL: in place"; exit 1; }
same_as_new "$work/app" || { echo "FAIL: in place: the folder differs from NEW"; exit 1; }
grep -q "^Updated '" "$work/out.txt" || { cat "$work/out.txt"; echo "FAIL: no result line"; exit 1; }
echo "ok: the installer turned a copy of OLD into NEW in place"

# 2. Another folder, named with --target.
cp -r "$old" "$work/other"
run "$work/setup.exe" --yes --target "$(winepath -w "$work/other" 2>/dev/null)" >"$work/out.txt" 2>&1 \
  || { cat "$work/out.txt"; echo "FAIL: --target"; exit 1; }
same_as_new "$work/other" || { echo "FAIL: --target: the folder differs from NEW"; exit 1; }
echo "ok: --target"

# 3. A damaged installer: one byte of the settings record flipped.
stub_size=$(stat -c %s "$stub")
cp "$work/setup.exe" "$work/damaged.exe"
at=$((stub_size + 20 + 3600))
byte=$(od -An -tu1 -j "$at" -N1 "$work/damaged.exe" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 16)))" | dd of="$work/damaged.exe" bs=1 seek="$at" conv=notrunc status=none
cp -r "$old" "$work/third"; cp "$work/damaged.exe" "$work/third/setup.exe"
status=0
run "$work/third/setup.exe" --yes >"$work/out.txt" 2>&1 || status=$?
if [ "$status" = 0 ]; then cat "$work/out.txt"; echo "FAIL: a damaged installer succeeded"; exit 1; fi
diff -r -x setup.exe "$old" "$work/third" || { echo "FAIL: a damaged installer changed the folder"; exit 1; }
grep -q "damaged" "$work/out.txt" || { cat "$work/out.txt"; echo "FAIL: the failure does not name its cause"; exit 1; }
echo "ok: a damaged installer exits $status and changes nothing"
