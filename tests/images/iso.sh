#!/usr/bin/env bash
# ISO 9660 images made by genisoimage and xorriso, each next to the source
# tree it was made from (iso-src-<kind>/), so that tests can compare:
#   iso-plain-{genisoimage,xorriso}.iso    level-1 names, no Joliet
#   iso-joliet-{genisoimage,xorriso}.iso   Joliet: long names, accents, CJK
#   iso-noemul-{genisoimage,xorriso}.iso   El Torito, no emulation, 4 sectors
#   iso-floppy-{genisoimage,xorriso}.iso   El Torito, 1.44 MB floppy emulation
# In the plain images made by genisoimage, files named HIDDEN* carry the
# existence (hidden) bit. Each tree's listing is in iso-src-<kind>.manifest.
set -euo pipefail
out=$1
mkdir -p "$out"
source "$(dirname "$0")/common.bash"

src="$out/iso-src"
rm -rf "$src-plain" "$src-joliet" "$src-noemul" "$src-floppy"

# Deterministic contents: size bytes from a seed.

plain="$src-plain"
mkdir -p "$plain/DOCS/DEEP/LEVEL3" "$plain/EMPTYDIR" "$plain/DATA"
printf 'Read me first.\n' >"$plain/README.TXT"
: >"$plain/EMPTY.DAT"
fill "$plain/DATA/RANDOM.BIN" 100000 1
fill "$plain/DATA/BLOCK.BIN" 2048 2
fill "$plain/DATA/LARGE.BIN" 5000000 3
printf 'Notes.\n' >"$plain/DOCS/NOTES.TXT"
printf 'Three levels down.\n' >"$plain/DOCS/DEEP/LEVEL3/FILE.TXT"
printf 'Not for everyone.\n' >"$plain/HIDDEN.TXT"

joliet="$src-joliet"
mkdir -p "$joliet/Ünïcödé folder" "$joliet/Deep Folder/Sub Folder" "$joliet/空のフォルダ"
printf 'Long name.\n' >"$joliet/A long file name with spaces, commas and more than thirty-one characters.txt"
printf 'Accents.\n' >"$joliet/Café crème.txt"
printf 'CJK.\n' >"$joliet/日本語のファイル.txt"
printf 'Sixty-four.\n' >"$joliet/$(printf 'x%.0s' $(seq 60)).txt"
printf 'Eszett.\n' >"$joliet/Ünïcödé folder/straße.txt"
fill "$joliet/Deep Folder/Sub Folder/leaf file.dat" 30000 4
printf 'lower case\n' >"$joliet/lower.txt"

noemul="$src-noemul"
mkdir -p "$noemul/BOOT"
fill "$noemul/BOOT/LOADER.BIN" 2048 5
printf 'Boot disc.\n' >"$noemul/README.TXT"

floppy="$src-floppy"
mkdir -p "$floppy/BOOT"
fill "$floppy/BOOT/FLOPPY.IMG" 1474560 6
printf 'Floppy disc.\n' >"$floppy/README.TXT"

# <tree>.manifest lists each source tree for the tests to compare.
manifest() { "$py" "$(dirname "$0")/manifest.py" "$1"; }
for tree in "$plain" "$joliet" "$noemul" "$floppy"; do
  manifest "$tree"
done


quiet genisoimage -o "$out/iso-plain-genisoimage.iso" -V PLAIN_GENISOIMAGE -hidden HIDDEN.TXT "$plain"
quiet xorriso -as mkisofs -o "$out/iso-plain-xorriso.iso" -V PLAIN_XORRISO "$plain"

quiet genisoimage -o "$out/iso-joliet-genisoimage.iso" -V "Joliet Vol" -input-charset utf-8 -J -joliet-long "$joliet"
quiet xorriso -as mkisofs -o "$out/iso-joliet-xorriso.iso" -V "Joliet Vol" -input-charset utf-8 -J -joliet-long \
  "$joliet"

for tool in genisoimage xorriso; do
  hide=(-hide boot.cat -hide-joliet boot.cat)
  [ "$tool" = xorriso ] && hide=(--boot-catalog-hide)
  run=("$tool")
  [ "$tool" = xorriso ] && run=(xorriso -as mkisofs)
  quiet "${run[@]}" -o "$out/iso-noemul-$tool.iso" -V NOEMUL -J -c boot.cat "${hide[@]}" \
    -b BOOT/LOADER.BIN -no-emul-boot -boot-load-size 4 "$noemul"
  quiet "${run[@]}" -o "$out/iso-floppy-$tool.iso" -V FLOPPY -J -c boot.cat "${hide[@]}" \
    -b BOOT/FLOPPY.IMG "$floppy"
done
