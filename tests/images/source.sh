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
#   source-2session-udf.iso  two sessions of UDF bridges (genisoimage -udf),
#                         the second right after the first
#   source-udf.img        mkudffs 2.01 on a CD-sized image
#   source-tree.iso       a small tree (source-src/tree), and its raw twins:
#   source-tree-mode1.bin, -form1.bin, -2336.bin, -sub.bin (2352 + 96)
# and, when vcdimager is there, a Video CD and an SVCD from a small MPEG
# stream made here (mpeg_stream.py):
#   source-vcd.bin / .cue   raw Mode 2 sectors: track 1 the ISO 9660 file
#                           system, track 2 the MPEG track in Form 2
#   source-vcd.mpg          the sequence vcdxrip takes out of it
#   source-svcd.bin / .cue, source-svcd.mpg   the same for the SVCD, whose
#                           MPEG2/AVSEQ01.MPG vcdxrip takes out whole
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$out/source-src
rm -rf "$src"
mkdir -p "$src/s1" "$src/s2"
printf 'first session\n' > "$src/s1/one.txt"
printf 'second session\n' > "$src/s2/two.txt"

s1=$out/source-s1.iso
genisoimage -quiet -R -J -V SESSION1 -o "$s1" "$src/s1" 2>/dev/null
blocks1=$(( $(stat -c %s "$s1") / 2048 ))

# next: the first block of session 2; pads session 1's image up to it and
# appends what genisoimage -C wrote.
two_sessions() {
  local next=$1 image=$2
  genisoimage -quiet -R -J -V SESSION2 -C "0,$next" -M "$s1" -o "$out/source-s2.part" "$src/s2" 2>/dev/null
  cp "$s1" "$image"
  truncate -s $((next * 2048)) "$image"
  cat "$out/source-s2.part" >> "$image"
}
two_sessions $((blocks1 + 11400)) "$out/source-2session.iso"
cp "$out/source-s2.part" "$out/source-track2.iso"
echo $((blocks1 + 11400)) > "$out/source-track2.start"
two_sessions $(( (blocks1 + 15) / 16 * 16 )) "$out/source-2session-dvd.iso"
rm -f "$out/source-s2.part"
u1=$out/source-u1.iso
genisoimage -quiet -udf -R -J -V UDF1 -o "$u1" "$src/s1" 2>/dev/null
next=$(( $(stat -c %s "$u1") / 2048 ))
genisoimage -quiet -udf -R -J -V UDF2 -C "0,$next" -M "$u1" -o "$out/source-u2.part" "$src/s2" 2>/dev/null
cat "$u1" "$out/source-u2.part" > "$out/source-2session-udf.iso"
rm -f "$u1" "$out/source-u2.part"

mkdir -p "$src/tree/docs/deep"
printf 'hello\n' > "$src/tree/hello.txt"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 4000)' > "$src/tree/docs/big.bin"
printf 'deep\n' > "$src/tree/docs/deep/leaf.txt"
touch -d '@1614834367' "$src/tree/hello.txt" "$src/tree/docs/big.bin" "$src/tree/docs/deep/leaf.txt"
genisoimage -quiet -R -J -V TREE -o "$out/source-tree.iso" "$src/tree" 2>/dev/null
for layout in mode1 form1 2336 mode1+96; do
  name=$layout
  [ "$layout" = mode1+96 ] && name=sub
  python3 "$here/raw_wrap.py" "$out/source-tree.iso" "$out/source-tree-$name.bin" "$layout"
done

rm -f "$out/source-udf.img"
mkudffs --media-type=cdrw --udfrev=0x0201 --label=RAWUDF --new-file "$out/source-udf.img" 2000 >/dev/null

# vcd TYPE NAME: the disc and what vcdxrip takes out of it.
vcd() {
  local type=$1 name=$2
  python3 "$here/mpeg_stream.py" "$out/$name-in.mpg" 60
  (cd "$out" && vcdimager --quiet -t "$type" -c "$name.cue" -b "$name.bin" "$name-in.mpg" >/dev/null 2>&1)
  rm -rf "$out/$name-rip"
  mkdir "$out/$name-rip"
  (cd "$out/$name-rip" && vcdxrip --quiet --bin-file="../$name.bin" --cue-file="../$name.cue" >/dev/null 2>&1)
  mv "$out/$name-rip/avseq01.mpg" "$out/$name.mpg"
  rm -rf "$out/$name-rip" "$out/$name-in.mpg"
}
if command -v vcdimager >/dev/null 2>&1; then
  vcd vcd2 source-vcd || echo "source.sh: no Video CD made" >&2
  vcd svcd source-svcd || echo "source.sh: no SVCD made" >&2
fi
