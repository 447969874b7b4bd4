#!/usr/bin/env bash
# Images for the dvd-image tests, each next to the tree it was made from:
#   tool-src/           8.3 upper-case names, fixed dates
#     tool-plain.iso    ISO 9660 without Joliet, El Torito, HIDDEN.TXT hidden
#     tool-joliet.iso   ISO 9660 with Joliet
#     tool-udf.iso      UDF and ISO 9660 bridge, El Torito
#   tool-names/         long and accented names
#     tool-names-joliet.iso, tool-names-udf.iso
#   tool-unsafe.iso     Joliet names rewritten to "..", ".", "", "a/b", "a\b"
#                       and "C:x", beside ok.txt and keep/inner.txt
#   tool-winnames.iso   Joliet names Windows refuses: a device name, a
#                       trailing dot and space, "<" and ">"; two names that
#                       differ in letter case only
#   tool-blank-udf.iso  UDF names rewritten to blanks: "   /   " holds
#                       "blank file\n", beside ok.txt
#   tool-escape.iso     Joliet names holding terminal escapes and a newline
#   tool-scripts/       names in Cyrillic, Greek, CJK and Latin letters
#     tool-scripts-udf.iso, tool-scripts-joliet.iso
#   tool-rr/            symbolic links (relative, absolute, dangling, to a
#                       directory), a hard link, modes, fixed dates
#     tool-rr.iso       xorriso with its defaults: Rock Ridge, no Joliet
#   tool-efi.iso        El Torito with a BIOS and a UEFI entry (xorriso)
#   tool-many/          6,000 long names: a listing of more than 1 MiB
#     tool-many.iso     Rock Ridge
set -euo pipefail
out=$1
mkdir -p "$out"
export TZ=UTC
source "$(dirname "$0")/common.bash"

src=$out/tool-src
rm -rf "$src"
mkdir -p "$src/DOCS/DEEP/LEVEL3" "$src/EMPTYDIR" "$src/DATA" "$src/BOOT"
printf 'Read me first.\n' >"$src/README.TXT"
printf 'Notes.\n' >"$src/DOCS/NOTES.TXT"
printf 'Three levels down.\n' >"$src/DOCS/DEEP/LEVEL3/FILE.TXT"
printf 'Not for everyone.\n' >"$src/HIDDEN.TXT"
: >"$src/DATA/EMPTY.DAT"
fill "$src/DATA/RANDOM.BIN" 100000 11
# Past the tool's whole-file limit and the library's 4 MiB per read.
fill "$src/DATA/LARGE.BIN" 9437185 12
fill "$src/BOOT/LOADER.BIN" 2048 13
find "$src" -exec touch -d '2021-03-04 05:06:07' {} +
touch -d '2019-12-31 23:59:58' "$src/DOCS/NOTES.TXT"
touch -d '2020-02-29 12:00:00' "$src/DATA/RANDOM.BIN"

# -hide-joliet alone would add a Joliet tree.
boot=(-c BOOT/BOOT.CAT -hide BOOT/BOOT.CAT -b BOOT/LOADER.BIN -no-emul-boot -boot-load-size 4)
quiet genisoimage -o "$out/tool-plain.iso" -V TOOL_PLAIN -hidden HIDDEN.TXT "${boot[@]}" "$src"
quiet genisoimage -o "$out/tool-joliet.iso" -V "Tool Joliet" -J "$src"
quiet genisoimage -o "$out/tool-udf.iso" -V TOOL_UDF -udf -J -hide-joliet BOOT/BOOT.CAT "${boot[@]}" "$src"

names=$out/tool-names
rm -rf "$names"
mkdir -p "$names/Deep Folder/Sub Folder"
printf 'Accents.\n' >"$names/Café crème.txt"
printf 'Long.\n' >"$names/A long name, with spaces and commas.txt"
printf 'Leaf.\n' >"$names/Deep Folder/Sub Folder/leaf file.dat"
find "$names" -exec touch -d '2022-06-15 12:30:45' {} +
quiet genisoimage -o "$out/tool-names-joliet.iso" -V Names -input-charset utf-8 -J -joliet-long "$names"
quiet genisoimage -o "$out/tool-names-udf.iso" -V Names -input-charset utf-8 -udf -J -joliet-long "$names"

# Placeholders of the final names' lengths, rewritten in the Joliet tree.
unsafe=$(mktemp -d)
trap 'rm -rf "$unsafe"' EXIT
mkdir -p "$unsafe/DD" "$unsafe/keep"
for name in QQ P E AXB AYB CZX ok.txt keep/inner.txt DD/escape.txt; do
  printf '%s\n' "$name" >"$unsafe/$name"
done
quiet genisoimage -o "$out/tool-unsafe.iso" -V UNSAFE -J "$unsafe"
# rewrite_joliet IMAGE RENAMES: Joliet names replaced by names of the same
# length (RENAMES is a Python dict of placeholder to final name).
rewrite_joliet() {
"$py" - "$1" "$2" <<'PY'
import ast, struct, sys

RENAMES = ast.literal_eval(sys.argv[2])
path = sys.argv[1]
with open(path, "r+b") as f:
    data = bytearray(f.read())
    root = None
    for sector in range(16, 64):
        d = data[sector * 2048:(sector + 1) * 2048]
        if d[0] == 2 and d[1:6] == b"CD001" and d[88:90] == b"%/":
            root = d[156:190]
    assert root, "no Joliet descriptor"
    done, todo, renamed = set(), [struct.unpack_from("<II", root, 2)[0:1] + struct.unpack_from("<I", root, 10)], 0
    while todo:
        extent, size = todo.pop()
        if extent in done:
            continue
        done.add(extent)
        pos, end = extent * 2048, extent * 2048 + size
        while pos < end:
            length = data[pos]
            if length == 0:
                pos = (pos // 2048 + 1) * 2048
                continue
            n = data[pos + 32]
            ident = bytes(data[pos + 33:pos + 33 + n])
            if ident not in (b"\0", b"\1"):
                name = ident.decode("utf-16-be")
                if name in RENAMES:
                    new = RENAMES[name].encode("utf-16-be")
                    assert len(new) == n
                    data[pos + 33:pos + 33 + n] = new
                    renamed += 1
                if data[pos + 25] & 2:
                    todo.append(struct.unpack_from("<I", data, pos + 2) + struct.unpack_from("<I", data, pos + 10))
            pos += length
    assert renamed == len(RENAMES), renamed
    f.seek(0)
    f.write(data)
PY
}
rewrite_joliet "$out/tool-unsafe.iso" '{"QQ": "..", "P": ".", "E": "\0", "AXB": "a/b", "AYB": "a\\b", "CZX": "C:x", "DD": ".."}'

winnames=$(mktemp -d)
for name in CON aux.txt trail. 'end ' 'lt<gt>' plain.txt Case.txt CASE.TXT; do
  printf '%s\n' "$name" >"$winnames/$name"
done
quiet genisoimage -o "$out/tool-winnames.iso" -V WINNAMES -J "$winnames"
rm -rf "$winnames"

# UDF names of three blanks, which the library files under "[]": the file
# identifiers are rewritten and their descriptor tags sealed again.
blank=$(mktemp -d)
mkdir -p "$blank/BBB"
printf 'blank file\n' >"$blank/BBB/QQQ"
printf 'ok\n' >"$blank/ok.txt"
quiet genisoimage -o "$out/tool-blank-udf.iso" -V BLANK -udf "$blank"
rm -rf "$blank"
"$py" - "$out/tool-blank-udf.iso" <<'PY'
import sys

def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
renamed = 0
for placeholder in (b"\x08BBB", b"\x08QQQ"):
    at = data.find(placeholder)
    while at >= 0:
        # A file identifier descriptor: tag 257, then the name after 38 bytes
        # and the implementation use field.
        start = at - 38 - int.from_bytes(data[at - 2:at], "little")
        if start >= 0 and int.from_bytes(data[start:start + 2], "little") == 257 and data[start + 19] == 4:
            data[at + 1:at + 4] = b"   "
            crc_length = int.from_bytes(data[start + 10:start + 12], "little")
            data[start + 8:start + 10] = crc16(data[start + 16:start + 16 + crc_length]).to_bytes(2, "little")
            data[start + 4] = sum(data[start:start + 4] + data[start + 5:start + 16]) & 0xFF
            renamed += 1
        at = data.find(placeholder, at + 1)
assert renamed == 2, renamed
open(path, "wb").write(data)
PY

# Names that would act on a terminal: an escape that clears the screen and
# homes the cursor, a newline, and a bell in a directory's name.
escape=$(mktemp -d)
mkdir -p "$escape/DIRXB"
printf 'clear\n' >"$escape/ESCAPENAME"
printf 'two lines\n' >"$escape/LINEXBREAK"
printf 'inside\n' >"$escape/DIRXB/in.txt"
quiet genisoimage -o "$out/tool-escape.iso" -V ESCAPE -J "$escape"
rm -rf "$escape"
rewrite_joliet "$out/tool-escape.iso" '{"ESCAPENAME": "\x1b[2J\x1b[Hhi!", "LINEXBREAK": "line\nbreak", "DIRXB": "dir\x07b"}'

scripts=$out/tool-scripts
rm -rf "$scripts"
mkdir -p "$scripts/Фотографии/Лето" "$scripts/日本語のフォルダ" "$scripts/Ελληνικά"
printf 'Février\n' >"$scripts/FéжΘvrier.txt"
printf 'summer\n' >"$scripts/Фотографии/Лето/пляж.txt"
printf 'nihongo\n' >"$scripts/日本語のフォルダ/日本語.txt"
printf 'hellas\n' >"$scripts/Ελληνικά/αβγ.txt"
printf 'plain\n' >"$scripts/plain.txt"
find "$scripts" -exec touch -d '2023-01-02 03:04:05' {} +
quiet genisoimage -o "$out/tool-scripts-udf.iso" -V Scripts -input-charset utf-8 -udf -J -joliet-long "$scripts"
quiet genisoimage -o "$out/tool-scripts-joliet.iso" -V Scripts -input-charset utf-8 -J -joliet-long "$scripts"

rr=$out/tool-rr
rm -rf "$rr"
mkdir -p "$rr/docs/deep" "$rr/bin" "$rr/private"
printf 'Read me.\n' >"$rr/README.txt"
printf 'deep\n' >"$rr/docs/deep/file.txt"
printf '#!/bin/sh\necho hi\n' >"$rr/bin/run.sh"
printf 'secret\n' >"$rr/private/key"
fill "$rr/docs/data.bin" 70000 21
printf 'shared bytes\n' >"$rr/docs/original.txt"
ln "$rr/docs/original.txt" "$rr/hardlink.txt"
ln -s README.txt "$rr/readme-link"
ln -s ../README.txt "$rr/docs/up-link"
ln -s /etc/passwd "$rr/absolute-link"
ln -s nowhere "$rr/dangling"
ln -s docs/deep "$rr/dir-link"
chmod 0755 "$rr/bin/run.sh" "$rr/bin"
chmod 0600 "$rr/private/key"
chmod 0700 "$rr/private"
chmod 0640 "$rr/docs/data.bin"
chmod 4755 "$rr/docs/original.txt"  # setuid: recorded, never restored
find "$rr" -exec touch -h -d '2020-07-08 09:10:11' {} +
touch -h -d '2018-01-01 00:00:01' "$rr/readme-link" "$rr/docs/original.txt"
rm -f "$out/tool-rr.iso" "$out/tool-efi.iso"
quiet xorriso -outdev "$out/tool-rr.iso" -volid TOOL_RR -map "$rr" /

efi=$(mktemp -d)
mkdir -p "$efi/boot"
fill "$efi/boot/bios.img" 2048 31
head -c 1474560 /dev/zero >"$efi/boot/efi.img"
quiet mkfs.vfat -n EFIBOOT "$efi/boot/efi.img"
printf 'efi\n' >"$efi/readme.txt"
quiet xorriso -as mkisofs -o "$out/tool-efi.iso" -V TOOL_EFI -R -J -c boot/boot.cat \
  -b boot/bios.img -no-emul-boot -boot-load-size 4 -eltorito-alt-boot -e boot/efi.img -no-emul-boot "$efi"
rm -rf "$efi"

many=$out/tool-many
rm -rf "$many"
"$py" - "$many" <<'PY'
import os, sys
for d in range(30):
    folder = os.path.join(sys.argv[1], "folder-%02d" % d)
    os.makedirs(folder)
    for f in range(200):
        open(os.path.join(folder, "%03d-%s.txt" % (f, "long" * 45)), "w").close()
PY
find "$many" -exec touch -d '2023-01-02 03:04:05' {} +
quiet genisoimage -o "$out/tool-many.iso" -V Many -R "$many"
