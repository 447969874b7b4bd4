#!/usr/bin/env bash
# UDF test images: a UDF bridge image made by genisoimage from a source
# tree built here (accents, CJK, spaces, nesting, empty files and folders,
# files of several blocks), listed in udf-src.manifest; and empty file
# systems made by mkudffs at each revision it can write for a hard disc,
# plus a BD-R one with a virtual partition.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$out/udf-src
rm -rf "$src"
mkdir -p "$src"

# Deterministic bytes that differ at every offset of a file.
bytes() {
  python3 -c 'import sys
n, seed = int(sys.argv[1]), int(sys.argv[2])
x = seed * 2654435761 % 2**32 or 1
out = bytearray()
for i in range(n):
    x = (x * 1103515245 + 12345) % 2**31
    out.append(x >> 16 & 0xFF)
sys.stdout.buffer.write(out)' "$1" "$2" > "$3"
}

mkdir -p "$src/Café été/sub dir/more" "$src/日本語" "$src/empty dir" "$src/a/b/c/d/e/f/g/h"
printf 'read me\n' > "$src/readme.txt"
printf 'naïve\n' > "$src/Café été/naïve.txt"
printf 'deep\n' > "$src/Café été/sub dir/deep file.txt"
bytes 100000 1 "$src/Café été/sub dir/more/bottom.bin"
bytes 5000 2 "$src/日本語/文字.bin"
printf 'zhong wen\n' > "$src/日本語/中文 名字.txt"
: > "$src/zero.txt"
bytes 2048 3 "$src/block.bin"
bytes 300001 4 "$src/big.bin"
printf 'two spaces\n' > "$src/name with  two spaces.txt"
printf 'upper\n' > "$src/UPPER.TXT"
printf 'lower\n' > "$src/lower.txt"
printf 'at the bottom\n' > "$src/a/b/c/d/e/f/g/h/deep.txt"

# Every date the same, written by genisoimage as UTC.
find "$src" -exec touch -d "2020-05-06 07:08:09 UTC" {} +
python3 "$here/manifest.py" "$src"

# No Joliet or Rock Ridge: the ISO 9660 side has only short upper-case
# names, so a listing with the source's names can only come from UDF.
TZ=UTC genisoimage -quiet -udf -D -input-charset utf-8 -V "UDF BRIDGE" -o "$out/udf-bridge.iso" "$src"

for rev in 1.01 1.02 1.50 2.00 2.01; do
  rm -f "$out/mkudffs-$rev.img"
  mkudffs --blocksize=2048 --media-type=hd --udfrev="$rev" --label="MKUDFFS" --new-file \
    "$out/mkudffs-$rev.img" 2000 > /dev/null
done
rm -f "$out/mkudffs-2.01-noefe.img" "$out/mkudffs-2.50-bdr.img" "$out/mkudffs-2.50-bdr-anchor-last.img"
mkudffs --blocksize=2048 --media-type=hd --udfrev=2.01 --noefe --label="MKUDFFS" --new-file \
  "$out/mkudffs-2.01-noefe.img" 2000 > /dev/null
mkudffs --blocksize=2048 --media-type=bdr --udfrev=2.50 --label="MKUDFFS" --new-file \
  "$out/mkudffs-2.50-bdr.img" 20000 > /dev/null
# Its anchor is at sector 256 only; a copy of it as the last sector lets
# the reader reach the virtual partition's type 2 map.
cp "$out/mkudffs-2.50-bdr.img" "$out/mkudffs-2.50-bdr-anchor-last.img"
dd if="$out/mkudffs-2.50-bdr.img" bs=2048 skip=256 count=1 status=none >> "$out/mkudffs-2.50-bdr-anchor-last.img"
