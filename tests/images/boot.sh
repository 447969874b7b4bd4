#!/usr/bin/env bash
# El Torito images, each with what xorriso reads of its catalog in
# <image>.boot: one line per boot entry, tab-separated: number, platform
# (BIOS, UEFI, ...), bootable (y/n), emulation (none, fd1.2, fd1.4, fd2.8,
# hd), load segment, system type, recorded load size (512-byte sectors),
# load block, and the offset and size of the image -extract_boot_images
# writes for it.
#   boot-sections-xorriso.iso  BIOS default entry, then a UEFI section with
#                              a FAT image (mkfs.vfat) and a BIOS section
#   boot-uefi-zero-xorriso.iso a UEFI FAT image over 32 MiB, recorded as 0
#                              sectors
#   boot-hd-genisoimage.iso    hard-disk emulation of an MBR disk image
#   boot-floppies-xorriso.iso  1.2, 2.88 and 1.44 MB floppy emulation
set -euo pipefail
out=$1
mkdir -p "$out"
source "$(dirname "$0")/common.bash"

src="$out/boot-src"
rm -rf "$src"
mkdir -p "$src/sections" "$src/zero" "$src/hd" "$src/floppies"

report() {
  local image=$1 dir
  dir=$(mktemp -d)
  xorriso -indev "$image" -report_el_torito plain 2>/dev/null | grep '^El Torito boot img' >"$dir/report" || true
  xorriso -osirrox on -indev "$image" -extract_boot_images "$dir/x/" 2>&1 | grep 'eltorito_img' >"$dir/extract" || true
  "$py" - "$dir/report" "$dir/extract" "$image.boot" <<'PY'
import re, sys
entries = {}
for line in open(sys.argv[1]):
    f = line.split(":", 1)[1].split()
    entries[int(f[0])] = f
sizes = {}
for line in open(sys.argv[2]):
    m = re.search(r"eltorito_img(\d+)_\w+\.img : offset=(\d+) size=(\d+)", line)
    if m:
        sizes[int(m.group(1))] = (m.group(2), m.group(3))
with open(sys.argv[3], "w") as out:
    for n in sorted(entries):
        out.write("\t".join(entries[n] + list(sizes.get(n, ("-", "-")))) + "\n")
PY
  rm -rf "$dir"
}

s="$src/sections"
fill "$s/bios.bin" 2048 11
fill "$s/alt.bin" 4096 12
quiet mkfs.vfat -C "$s/efi.img" 2880
quiet xorriso -as mkisofs -o "$out/boot-sections-xorriso.iso" -V SECTIONS \
  -b bios.bin -no-emul-boot -boot-load-size 4 \
  -eltorito-alt-boot -e efi.img -no-emul-boot \
  -eltorito-alt-boot -b alt.bin -no-emul-boot -boot-load-size 8 "$s"
report "$out/boot-sections-xorriso.iso"

z="$src/zero"
fill "$z/bios.bin" 2048 13
quiet mkfs.vfat -C "$z/efi.img" 34000
quiet xorriso -as mkisofs -o "$out/boot-uefi-zero-xorriso.iso" -V ZERO \
  -b bios.bin -no-emul-boot -boot-load-size 4 -eltorito-alt-boot -e efi.img -no-emul-boot "$z"
report "$out/boot-uefi-zero-xorriso.iso"

# A disk image of 4096 sectors whose one partition, from sector 63 to the
# end, holds a FAT file system.
"$py" - "$src/hd/disk.img" <<'PY'
import os, struct, subprocess, sys, tempfile
total, start = 4096, 63
with tempfile.TemporaryDirectory() as t:
    part = os.path.join(t, "part.img")
    with open(part, "wb") as f:
        f.truncate((total - start) * 512)
    subprocess.run(["mkfs.vfat", part], check=True, capture_output=True)
    data = open(part, "rb").read()
disk = bytearray(total * 512)
disk[start * 512:] = data
disk[446:462] = struct.pack("<B3sB3sII", 0x80, b"\x01\x01\x00", 0x06, b"\xfe\x3f\xff", start, total - start)
disk[510:512] = b"\x55\xaa"
open(sys.argv[1], "wb").write(disk)
PY
quiet genisoimage -o "$out/boot-hd-genisoimage.iso" -V HARDDISK -b disk.img -hard-disk-boot "$src/hd"
report "$out/boot-hd-genisoimage.iso"

f="$src/floppies"
fill "$f/f12.img" 1228800 14
fill "$f/f288.img" 2949120 15
fill "$f/f144.img" 1474560 16
quiet xorriso -as mkisofs -o "$out/boot-floppies-xorriso.iso" -V FLOPPIES \
  -b f12.img -eltorito-alt-boot -b f288.img -eltorito-alt-boot -b f144.img "$f"
report "$out/boot-floppies-xorriso.iso"
