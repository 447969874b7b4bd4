#!/usr/bin/env bash
# Small real images for the mutation sweep, one per mastering tool:
#   sweep-genisoimage.iso   Joliet, Rock Ridge, El Torito (no emulation)
#   sweep-xorriso.iso       Joliet, El Torito (no emulation)
#   sweep-udf-bridge.iso    genisoimage -udf, UDF and Joliet over one tree
#   sweep-udf-only.iso      the same with its ISO 9660 descriptors blanked,
#                           so that a UDF it cannot read has no fallback
# Every file byte is 0xEE, so that the sweep can tell data blocks from the
# descriptor, directory, file entry and catalog blocks it corrupts.
set -euo pipefail
out=$1
mkdir -p "$out"
source "$(dirname "$0")/common.bash"
src="$out/sweep-src"
rm -rf "$src"
mkdir -p "$src/docs/deep/deeper" "$src/empty dir" "$src/Ünïcödé" "$src/boot"

ee() { head -c "$2" /dev/zero | tr '\0' '\356' >"$1"; }
ee "$src/readme.txt" 100
ee "$src/empty.dat" 0
ee "$src/block.bin" 2048
ee "$src/docs/notes.txt" 5000
ee "$src/docs/deep/deeper/leaf.txt" 1
ee "$src/Ünïcödé/café.txt" 300
ee "$src/A file name longer than thirty-one characters.txt" 64
ee "$src/boot/loader.bin" 2048

quiet=(-quiet -no-pad)
boot=(-b boot/loader.bin -no-emul-boot -boot-load-size 4 -c boot/boot.cat)
genisoimage "${quiet[@]}" -J -R "${boot[@]}" -V SWEEP -o "$out/sweep-genisoimage.iso" "$src"
xorriso -as mkisofs -quiet -no-pad -J "${boot[@]}" -V SWEEP -o "$out/sweep-xorriso.iso" "$src" 2>/dev/null
genisoimage "${quiet[@]}" -udf -J -V SWEEP -o "$out/sweep-udf-bridge.iso" "$src"

# Blank every ISO 9660 volume descriptor (type, "CD001") of the bridge.
"$py" - "$out/sweep-udf-bridge.iso" "$out/sweep-udf-only.iso" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for sector in range(16, 64):
    at = sector * 2048
    if data[at + 1:at + 6] == b"CD001":
        data[at:at + 2048] = bytes(2048)
open(sys.argv[2], "wb").write(data)
PY
