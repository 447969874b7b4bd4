#!/usr/bin/env bash
# Rock Ridge images and what their source trees hold, for the System Use
# decoders' tests:
#   rr-xorriso.iso        xorriso's defaults (Rock Ridge, no Joliet): long
#                         names, symbolic links (long, relative, absolute,
#                         '.' and '..'), hard links, modes, a FIFO, devices
#                         where we may make them, fixed times
#   rr-deep-genisoimage.iso  genisoimage -R with a tree 11 levels deep, so
#                         that its deepest directories are relocated
#   rr-zisofs-xorriso.iso zisofs-compressed files (xorriso's zisofs filter)
#   rr-zisofs-mkzftree.iso  files compressed by mkzftree, mastered by
#                         genisoimage -z
# rr-src-<kind>.list lists each tree, one entry a line, tab-separated:
# path, kind (d f l p c b s), mode (octal, permission bits), mtime (Unix
# seconds), link target, size.
set -euo pipefail
out=$1
mkdir -p "$out"
source "$(dirname "$0")/common.bash"

src="$out/rr-src"
rm -rf "$src-xorriso" "$src-deep" "$src-zisofs" "$src-zisofs-z"

listing() {
  "$py" - "$1" <<'PY'
import os, stat, sys
root = sys.argv[1]
lines = []
for folder, dirs, files in os.walk(root):
    for name in dirs + files:
        full = os.path.join(folder, name)
        st = os.lstat(full)
        m = st.st_mode
        kind = ("d" if stat.S_ISDIR(m) else "l" if stat.S_ISLNK(m) else "p" if stat.S_ISFIFO(m) else
                "c" if stat.S_ISCHR(m) else "b" if stat.S_ISBLK(m) else "s" if stat.S_ISSOCK(m) else "f")
        target = os.readlink(full) if kind == "l" else ""
        size = st.st_size if kind == "f" else 0
        rel = os.path.relpath(full, root)
        lines.append("%s\t%s\t%o\t%d\t%s\t%d" % (rel, kind, stat.S_IMODE(m), int(st.st_mtime), target, size))
with open(root + ".list", "w", encoding="utf-8", newline="\n") as f:
    f.write("".join(l + "\n" for l in sorted(lines)))
PY
}

x="$src-xorriso"
mkdir -p "$x/dir/sub" "$x/up"
long=$(printf 'n%.0s' $(seq 230))
printf 'long name\n' >"$x/$long.txt"
printf 'Mixed Case.\n' >"$x/Mixed Case File.TXT"
printf 'target\n' >"$x/up/file"
ln -s ../up/file "$x/dir/relative"
ln -s /usr/lib/absolute "$x/absolute"
ln -s . "$x/dot"
ln -s .. "$x/dir/dotdot"
ln -s "./a/../$(printf 'c%.0s' $(seq 200))/$(printf 'd%.0s' $(seq 200))/end" "$x/longlink"
printf 'shared\n' >"$x/dir/hard1"
ln "$x/dir/hard1" "$x/dir/sub/hard2"
printf 'modes\n' >"$x/modes"
chmod 4751 "$x/modes"
chmod 0700 "$x/dir/sub"
mkfifo "$x/fifo"
mknod "$x/chardev" c 1 3 2>/dev/null || true
mknod "$x/blockdev" b 7 0 2>/dev/null || true
find "$x" -exec touch -h -d '2021-03-04 05:06:07.5 UTC' {} +
touch -d '1999-12-31 23:59:59 UTC' "$x/up/file"
listing "$x"
quiet xorriso -outdev "$out/rr-xorriso.iso" -blank as_needed -map "$x" / -commit

d="$src-deep"
mkdir -p "$d/L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11"
printf 'deep\n' >"$d/L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/LEAF.TXT"
printf 'nine\n' >"$d/L1/L2/L3/L4/L5/L6/L7/L8/NINE.TXT"
listing "$d"
quiet genisoimage -R -o "$out/rr-deep-genisoimage.iso" "$d"

z="$src-zisofs"
mkdir -p "$z"
"$py" -c 'import sys; open(sys.argv[1], "wb").write(b"".join(b"line %06d of a compressible file\n" % i for i in range(40000)))' \
  "$z/text.txt"
"$py" -c 'import random, sys; open(sys.argv[1], "wb").write(random.Random(7).randbytes(100000))' "$z/random.bin"
head -c 200000 /dev/zero >"$z/zeros.bin"
printf 'tiny\n' >"$z/tiny.txt"
listing "$z"
quiet xorriso -outdev "$out/rr-zisofs-xorriso.iso" -blank as_needed -map "$z" / \
  -set_filter_r --zisofs / -- -commit
zz="$src-zisofs-z"
rm -rf "$zz"
quiet mkzftree "$z" "$zz"
quiet genisoimage -R -z -o "$out/rr-zisofs-mkzftree.iso" "$zz"
