#!/usr/bin/env bash
# Images for the sector layer, made by the mastering tools:
#   source-2session.iso   a CD's two sessions as one plain image, the gap
#                         between them (11400 blocks) zero-filled: session 1
#                         holds one.txt, session 2 (genisoimage -C/-M) adds
#                         two.txt and keeps one.txt in place
#   source-2session-dvd.iso  the same with the second session right after
#                         the first, as on a DVD
#   source-track2.iso     session 2 alone, as a track copied out of the disc
#                         (its first block is disc block 11400 + session 1)
#   source-udf.img        mkudffs 2.01 on a CD-sized image
# and, when vcdimager is there, a Video CD and an SVCD as raw .bin/.cue
# (source-vcd.bin, source-svcd.bin) from a small MPEG stream made here.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$out/source-src
rm -rf "$src"
mkdir -p "$src/s1" "$src/s2"
printf 'first session\n' > "$src/s1/one.txt"
printf 'second session\n' > "$src/s2/two.txt"

s1=$out/source-s1.iso
genisoimage -quiet -R -J -V SESSION1 -o "$s1" "$src/s1"
blocks1=$(( $(stat -c %s "$s1") / 2048 ))

# next: the first block of session 2; pads session 1's image up to it and
# appends what genisoimage -C wrote.
two_sessions() {
  local next=$1 image=$2
  genisoimage -quiet -R -J -V SESSION2 -C "0,$next" -M "$s1" -o "$out/source-s2.part" "$src/s2"
  cp "$s1" "$image"
  truncate -s $((next * 2048)) "$image"
  cat "$out/source-s2.part" >> "$image"
}
two_sessions $((blocks1 + 11400)) "$out/source-2session.iso"
cp "$out/source-s2.part" "$out/source-track2.iso"
echo $((blocks1 + 11400)) > "$out/source-track2.start"
two_sessions $(( (blocks1 + 15) / 16 * 16 )) "$out/source-2session-dvd.iso"
rm -f "$out/source-s2.part"

rm -f "$out/source-udf.img"
mkudffs --media-type=cdrw --udfrev=0x0201 --label=RAWUDF --new-file "$out/source-udf.img" 2000 >/dev/null

if command -v vcdxbuild >/dev/null 2>&1; then
  bash "$here/source_vcd.sh" "$out" || echo "source.sh: no Video CD images made" >&2
fi
