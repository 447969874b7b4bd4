#!/usr/bin/env bash
# Compressed twins of one image, made by the compressors themselves:
#   compressed-plain.iso         genisoimage, Rock Ridge, Joliet and UDF, 3 MiB
#                                of files that compress poorly and well
#   compressed.iso.gz            gzip -9, one member
#   compressed-members.iso.gz    two gzip members, cut at 1 MiB + 5
#   compressed.iso.xz            xz, one block
#   compressed-blocks.iso.xz     xz --block-size=256KiB
#   compressed-streams.iso.xz    two xz streams with stream padding between
#   compressed.iso.zst           zstd, one frame
#   compressed-frames.iso.zst    zstd frames of 512 KiB each, concatenated,
#                                then a skippable frame as the seekable
#                                format ends with
#   compressed.iso.bz2           bzip2 -9
#   compressed-small.iso.bz2     bzip2 -1 (100 kB blocks) in two streams
#   compressed-zeros.xz          16 MiB of zeros in 1 MiB xz blocks: more than
#                                the tail that opening decodes
#   compressed-sweep.iso(.gz, .xz, .zst, .bz2)
#                                a small Joliet and Rock Ridge image, plain
#                                and compressed, for the mutation sweep
set -euo pipefail
out=$1
mkdir -p "$out"
src="$out/compressed-src"
rm -rf "$src"
mkdir -p "$src/dir/deeper"
python3 - "$src" <<'PY'
import random, sys
root = sys.argv[1]
rng = random.Random(30)
with open(root + "/noise.bin", "wb") as f:
    f.write(bytes(rng.getrandbits(8) for _ in range(1200000)))
with open(root + "/dir/text.txt", "w") as f:
    for i in range(40000):
        f.write("line %d of a text that compresses well %d\n" % (i, rng.randrange(1000)))
with open(root + "/dir/deeper/zeros.bin", "wb") as f:
    f.write(bytes(300000))
with open(root + "/dir/deeper/small.txt", "w") as f:
    f.write("small\n")
PY
plain="$out/compressed-plain.iso"
genisoimage -quiet -R -J -udf -V COMPRESSED -o "$plain" "$src"
c="$out/compressed"
gzip -9 -n -c "$plain" >"$c.iso.gz"
head -c 1048581 "$plain" | gzip -1 -n -c >"$c-members.iso.gz"
tail -c +1048582 "$plain" | gzip -6 -n -c >>"$c-members.iso.gz"
xz -c "$plain" >"$c.iso.xz"
xz -c --block-size=256KiB "$plain" >"$c-blocks.iso.xz"
head -c 2000000 "$plain" | xz -c --check=crc32 >"$c-streams.iso.xz"
head -c 8 /dev/zero >>"$c-streams.iso.xz"
tail -c +2000001 "$plain" | xz -c --check=sha256 >>"$c-streams.iso.xz"
zstd -q -c "$plain" >"$c.iso.zst"
rm -f "$c-frames.iso.zst"
size=$(stat -c %s "$plain")
for ((n = 0; n * 524288 < size; n++)); do
  dd if="$plain" bs=512K skip=$n count=1 status=none | zstd -q -c >>"$c-frames.iso.zst"
done
# A skippable frame (magic 0x184D2A5E, 9 bytes) whose last bytes are the
# seekable format's footer magic 0x8F92EAB1.
printf '\x5e\x2a\x4d\x18\x09\x00\x00\x00\x00\x00\x00\x00\x00\xb1\xea\x92\x8f' >>"$c-frames.iso.zst"
bzip2 -9 -c "$plain" >"$c.iso.bz2"
head -c 1500000 "$plain" | bzip2 -1 -c >"$c-small.iso.bz2"
tail -c +1500001 "$plain" | bzip2 -1 -c >>"$c-small.iso.bz2"

sweep="$out/compressed-sweep-src"
rm -rf "$sweep"
mkdir -p "$sweep/sub"
for i in $(seq 300); do echo "line $i"; done >"$sweep/lines.txt"
head -c 5000 /dev/zero | tr '\0' 'z' >"$sweep/sub/z.bin"
printf 'x' >"$sweep/sub/x"
s="$out/compressed-sweep.iso"
genisoimage -quiet -no-pad -J -R -V SWEEP -o "$s" "$sweep"
gzip -9 -n -c "$s" >"$s.gz"
xz -c --block-size=8KiB "$s" >"$s.xz"
zstd -q -c "$s" >"$s.zst"
bzip2 -1 -c "$s" >"$s.bz2"
head -c 16777216 /dev/zero | xz -c --block-size=1MiB >"$out/compressed-zeros.xz"
