#!/usr/bin/env bash
# Makes samples/sample.iso, the small disc the README's first command shows:
# a UDF and ISO 9660 (Joliet, Rock Ridge) bridge with a few directories, text
# files and an El Torito boot image. The result is committed; run this again
# only to change it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/sample.iso}
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
export TZ=UTC

mkdir -p "$src/docs/notes" "$src/data" "$src/boot"
cat >"$src/README.txt" <<'TEXT'
This is the sample disc of dvd_image.

It holds one tree twice: in UDF, which the library reads first, and in
ISO 9660 with Joliet names, which serves readers that know no UDF. Try

    dvd-image tree samples/sample.iso
    dvd-image cat samples/sample.iso docs/guide.txt
    dvd-image extract samples/sample.iso -C /tmp/sample
TEXT
cat >"$src/docs/guide.txt" <<'TEXT'
A short guide to the disc

Directories hold files and other directories; every name is shown as the
file system records it. Dates are those the files had when the disc was
made, and extract gives them back as modification times.
TEXT
cat >"$src/docs/notes/todo.txt" <<'TEXT'
- read the guide
- look at the boot image
TEXT
printf 'month,discs\nJanuary,3\nFebruary,5\nMarch,8\n' >"$src/data/discs.csv"

# A no-emulation boot sector: prints a line through the BIOS and halts.
#   xor ax,ax; mov ds,ax; mov si,0x7c16; cld
#   next: lodsb; test al,al; jz halt; mov ah,0x0e; int 0x10; jmp next
#   halt: hlt; jmp halt
boot="$src/boot/boot.img"
printf '\x31\xc0\x8e\xd8\xbe\x16\x7c\xfc\xac\x84\xc0\x74\x06\xb4\x0e\xcd\x10\xeb\xf5\xf4\xeb\xfd' >"$boot"
printf 'dvd_image sample disc: nothing to boot here.\r\n\0' >>"$boot"
truncate -s 510 "$boot"
printf '\x55\xaa' >>"$boot"
truncate -s 2048 "$boot"

find "$src" -exec touch -h -d '2024-05-01 12:00:00' {} +
touch -d '2024-04-02 08:30:00' "$src/docs/notes/todo.txt"

genisoimage -quiet -udf -J -r -V DVD_IMAGE_SAMPLE -publisher "dvd_image" -p "samples/make-sample.sh" \
  -c boot/boot.cat -hide boot/boot.cat -hide-joliet boot/boot.cat \
  -b boot/boot.img -no-emul-boot -boot-load-size 4 -no-pad -o "$out" "$src"
echo "made $out ($(stat -c %s "$out") bytes)"
