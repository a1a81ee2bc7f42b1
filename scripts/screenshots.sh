#!/usr/bin/env bash
# Saves pictures of the desktop builder into docs/: the main window after an
# analysis of a small sample pair of folders, the properties pane and the
# build preparation dialog. Runs
# the builder under a virtual X server, with its settings in memory only.
set -euo pipefail
cd "$(dirname "$0")/.."

program=build/release/builder/ui/Brambleworth
[ -x "$program" ] || cmake --build --preset release --target Brambleworth

pair=$(mktemp -d)
trap 'rm -rf "$pair"' EXIT
mkdir -p "$pair/old/lib" "$pair/new/lib" "$pair/new/docs" "$pair/new/plugins/empty"
head -c 300000 /dev/urandom >"$pair/old/app.bin"
{ cat "$pair/old/app.bin"; printf 'version 2'; } >"$pair/new/app.bin"
printf 'unchanged\n' | tee "$pair/old/readme.txt" >"$pair/new/readme.txt"
head -c 20000 /dev/urandom >"$pair/old/lib/core.dat"
cp "$pair/old/lib/core.dat" "$pair/new/lib/core-moved.dat"
cp "$pair/old/readme.txt" "$pair/new/docs/readme-copy.txt"
printf 'new in version 2\n' >"$pair/new/docs/changes.txt"
: >"$pair/new/docs/empty.log"

mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" "$program" --no-splash --memory-profile \
  --source "$pair/old" --target "$pair/new" --analyze \
  --screenshot docs/builder-main.png --properties-screenshot docs/builder-properties.png \
  --preparation-screenshot docs/builder-build-preparation.png >/dev/null
echo "saved docs/builder-main.png, docs/builder-properties.png and docs/builder-build-preparation.png"
