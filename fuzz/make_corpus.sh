#!/usr/bin/env bash
# Remakes the seed corpus: small images from the mastering tools and the
# crafted seeds of make_seeds.cpp, in corpus/iso and corpus/udf (the
# export-surface target takes both), one of them compressed every way
# the view reads, in corpus/compressed, in corpus/raw the plain image's
# raw twins, each after the byte that has the sector layer's target sniff
# them as bare images, and control files of each container format in
# corpus/containers. The seeds are kept small (tens of KiB,
# one UDF bridge image of about 600 KiB) so that mutations stay cheap.
#   fuzz/make_corpus.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree/sub/deeper" "$tree/Space Dir"
echo hello >"$tree/a.txt"
for i in $(seq 20); do echo "line $i"; done >"$tree/sub/b.txt"
printf 'x' >"$tree/sub/deeper/c"
printf 'accent' >"$tree/Space Dir/café.txt"
head -c 2048 /dev/zero | tr '\0' 'L' >"$tree/boot.img"

iso=$here/corpus/iso udf=$here/corpus/udf packed=$here/corpus/compressed raw=$here/corpus/raw
containers=$here/corpus/containers
rm -rf "$iso" "$udf" "$packed" "$raw" "$containers"
mkdir -p "$iso" "$udf" "$packed" "$raw" "$containers"
quiet=(-quiet -no-pad)
genisoimage "${quiet[@]}" -V PLAIN -o "$iso/genisoimage-plain.iso" "$tree"
genisoimage "${quiet[@]}" -J -V JOLIET -o "$iso/genisoimage-joliet.iso" "$tree"
genisoimage "${quiet[@]}" -J -b boot.img -no-emul-boot -boot-load-size 4 -c boot.cat -o "$iso/genisoimage-eltorito.iso" "$tree"
xorriso -as mkisofs -quiet -no-pad -J -V XORRISO -o "$iso/xorriso-joliet.iso" "$tree" 2>/dev/null
genisoimage "${quiet[@]}" -udf -J -V BRIDGE -o "$udf/genisoimage-udf-bridge.iso" "$tree"
mkudffs --media-type=hd --udfrev=1.02 --blocksize=2048 --label=EMPTY --new-file "$udf/mkudffs-102.img" 40 >/dev/null 2>&1
for rev in 1.50 2.00 2.01; do
  mkudffs --media-type=hd --udfrev=$rev --blocksize=2048 --label=EMPTY --new-file "$udf/mkudffs-${rev/./}.img" 40 >/dev/null 2>&1
done
# mkudffs writes 2.50 and 2.60 only for write-once media, which are read
# from their last block: each is cut after it (the blocks after are zeros).
for made in dvdr:2.50 bdr:2.60; do
  media=${made%:*} rev=${made#*:}
  out=$udf/mkudffs-$media-${rev/./}.img
  mkudffs --media-type="$media" --udfrev="$rev" --blocksize=2048 --label=ONCE --new-file "$out" 600 >/dev/null 2>&1
  python3 - "$out" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
blocks = len(data) // 2048
while blocks > 0 and not any(data[(blocks - 1) * 2048:blocks * 2048]):
    blocks -= 1
open(path, "wb").write(data[:blocks * 2048])
PY
done

g++ -std=c++17 -O1 -I"$root/tests" -I"$root/src" -I"$root/include" "$here/make_seeds.cpp" \
  "$root/tests/support/UdfImageBuilder.cpp" "$root/tests/support/UdfMappedImages.cpp" \
  "$root/tests/support/IsoImageBuilder.cpp" "$root/tests/support/SystemUseBuilder.cpp" \
  "$root/tests/support/CsoBuilder.cpp" "$root/tests/support/ContainerBuilders.cpp" -DDVD_HAVE_LZ4 \
  -o "$work/make_seeds" -lz -llz4
"$work/make_seeds" "$work"
mv "$work"/crafted-udf*.img "$udf/"
mv "$work"/crafted-iso*.iso "$iso/"
mv "$work"/container-*.seed "$containers/"

# Small blocks and frames, so that a seed holds several of each.
plain=$iso/genisoimage-plain.iso
gzip -9 -n -c "$plain" >"$packed/plain.iso.gz"
xz -c --block-size=16KiB "$plain" >"$packed/plain.iso.xz"
zstd -q -c "$plain" >"$packed/plain.iso.zst"
dd if="$plain" bs=16K count=1 status=none | zstd -q -c >>"$packed/plain.iso.zst"
bzip2 -1 -c "$plain" >"$packed/plain.iso.bz2"
mv "$work"/crafted*.cso "$work"/crafted*.zso "$packed/"
for layout in mode1 form1 2336; do
  python3 "$root/tests/images/raw_wrap.py" "$iso/genisoimage-plain.iso" "$work/raw.bin" "$layout"
  { printf '\x01'; cat "$work/raw.bin"; } >"$raw/genisoimage-plain-$layout.bin"
done

du -sh "$here/corpus"
