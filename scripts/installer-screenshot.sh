#!/usr/bin/env bash
# A picture of the Windows installer's window under Wine and Xvfb, for the
# documentation (not run by CI): a deployed installer is given the gradient
# window style and four advertisement lines, started without --yes, its
# question answered with Return (xdotool), and the screen taken while it shows
# the result.
#
#   installer-screenshot.sh LINUX_BRAMBLEWORTH WINDOWS_STUB OUTPUT.png
#
# Needs xvfb-run, xdotool, ImageMagick's import and python3.
set -euo pipefail
tool=$1 stub=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old" "$work/new"
printf 'version 1\n' >"$work/old/readme.txt"; printf 'version 2\n' >"$work/new/readme.txt"
"$tool" build "$work/old" "$work/new" -o "$work/update.bwp" -q
"$tool" deploy "$work/update.bwp" -o "$work/setup.exe" --stub "$stub" -q

# The appearance the builder's options dialog would have stored.
python3 - "$work/setup.exe" "$(stat -c %s "$stub")" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
rec = bytearray(data[n + 20:n + 20 + 4560])
L = rec[0]
for i in range(1, 4559): rec[i] ^= (L + i) & 0xFF
def text(at, s):
    b = s.encode('utf-16-le'); rec[at:at + 256] = b + bytes(256 - len(b))
struct.pack_into('<III', rec, 128, 0x5A1E0A, 0xE8B070, 0)      # gradient: dark blue to light blue
rec[140], rec[141] = 1, 1                                      # caption and buttons; row by row
struct.pack_into('<IIII', rec, 144, 0xFFFFFF, 0xF0E0D0, 0x80FFFF, 0xFFFFFF)
rec[160:164] = bytes([1, 1, 0, 1])                             # 3D on all but the link
rec[3526:3530] = bytes([1, 1, 1, 1])
text(3530, 'Cartwheel Maps 2.4')
text(3786, 'https://cartwheel.example/buy')
text(4042, 'Hedgerow Software')
text(4298, '(C) Copyright $COMPANY_NAME$')
def adler(seed, b):
    a, s = seed & 0xFFFF, seed >> 16
    for x in b: a = (a + x) % 65521; s = (s + a) % 65521
    return (s << 16) | a
stub_sum = struct.unpack_from('<I', rec, 12)[0]
mem = bytearray(rec); mem[0] = 0xF0; struct.pack_into('<I', mem, 52, 0xFFFFFFFF)
struct.pack_into('<I', rec, 52, adler(stub_sum, mem))
for i in range(1, 4559): rec[i] ^= (L + i) & 0xFF
data[n + 20:n + 20 + 4560] = rec
open(path, 'wb').write(data)
PY

cp -r "$work/old" "$work/app"; cp "$work/setup.exe" "$work/app/"
export WINEDEBUG=-all
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine "$1/app/setup.exe" & pid=$!
  sleep 10
  xdotool key Return
  sleep 4
  import -window root "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$work" "$(realpath -m "$out")"
echo "wrote $out"
