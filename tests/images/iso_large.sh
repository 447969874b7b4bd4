#!/usr/bin/env bash
# An image that xorriso makes of files of 5 and 9 GiB, which ISO 9660
# records in several extents each, with Joliet and Rock Ridge:
#   iso-large-xorriso.iso   FIVE.BIN, NINE.BIN, SMALL.TXT
# The sources (iso-src-large/) are sparse: holes with marked bytes at the
# start, the middle, the end and around each 4 GiB step, so that a read
# from a wrong extent or a truncated offset shows. The image is written
# sparse as well; it is remade only when this script changes.
set -euo pipefail
out=$1
mkdir -p "$out"
source "$(dirname "$0")/common.bash"

image="$out/iso-large-xorriso.iso"
src="$out/iso-src-large"
stamp="$out/iso-large.stamp"
version=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$image" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  exit 0
fi
rm -rf "$src" "$image" "$stamp"
mkdir -p "$src"

"$py" - "$src" <<'PY'
import os, sys
src = sys.argv[1]
def make(name, size, seed):
    with open(os.path.join(src, name), 'wb') as f:
        f.truncate(size)
        marks = [0, size // 2, size - 5000]
        step = 1 << 32
        while step < size:
            marks += [step - 3000, step + 1000]
            step += 1 << 32
        for at in marks:
            f.seek(at)
            f.write(bytes((((at + k) * 2654435761) >> 13 ^ seed) & 0xFF for k in range(4000)))
make('FIVE.BIN', 5 << 30, 1)
make('NINE.BIN', 9 << 30, 2)
PY
printf 'small\n' >"$src/SMALL.TXT"

# xorriso writes every byte; the copy keeps the zero blocks as holes.
xorriso -as mkisofs -quiet -iso-level 3 -J -R -V LARGE_FILES -o - "$src" 2>/dev/null |
  cp --sparse=always /dev/stdin "$image"
chmod 644 "$image"
echo "$version" >"$stamp"
