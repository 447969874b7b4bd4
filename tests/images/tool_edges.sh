#!/usr/bin/env bash
# Images for what users expect of the tool beyond reading a plain tree:
#   tool-edges.iso     Rock Ridge (xorriso): a live disc's "lib -> usr/lib",
#                      link loops and a link that climbs above the root; a
#                      Latin-1 name; names Windows refuses; a Rock Ridge
#                      name rewritten to "../../evilX"; files for patterns
#                      (docs/a.txt, docs/b.md, docs/sub/c.txt, top.txt, "with
#                      space.txt"); a FIFO; setuid, setgid and sticky bits;
#                      as root also a character and a block device and
#                      entries owned by 1234:5678; El Torito with a
#                      30,000-byte no-emulation boot file loading 4 sectors
#   tool-edges-boot.bin  that boot file, to compare with
set -euo pipefail
out=$1
mkdir -p "$out"
export TZ=UTC
source "$(dirname "$0")/common.bash"

src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src/usr/lib/deep" "$src/docs/sub" "$src/boot" "$src/shared" "$src/tmp"
printf 'library\n' >"$src/usr/lib/libfoo.so"
printf 'deep in lib\n' >"$src/usr/lib/deep/inner.txt"
ln -s usr/lib "$src/lib"
ln -s loop-b "$src/loop-a"
ln -s loop-a "$src/loop-b"
ln -s ../../../usr "$src/climb"
printf 'a\n' >"$src/docs/a.txt"
printf 'b\n' >"$src/docs/b.md"
printf 'c\n' >"$src/docs/sub/c.txt"
printf 'top\n' >"$src/top.txt"
printf 'spaced\n' >"$src/with space.txt"
printf 'latin\n' >"$src/caf"$'\xe9'".txt"
for name in 'a:b*c?.txt' 'back\slash' 'trail ' $'new\nline'; do
  printf '%s\n' "$name" >"$src/$name"
done
printf 'evil\n' >"$src/EVILPLACEHO"
printf '#!/bin/sh\n' >"$src/setuid.sh"
chmod 4755 "$src/setuid.sh"
chmod 2775 "$src/shared"
chmod 1777 "$src/tmp"
mkfifo "$src/fifo"
if [ "$(id -u)" = 0 ]; then
  mknod "$src/null" c 1 3
  mknod "$src/loop7" b 7 0
  chown 1234:5678 "$src/docs/a.txt" "$src/shared"
fi
"$py" -c 'import random, sys; open(sys.argv[1], "wb").write(random.Random(41).randbytes(30000))' "$src/boot/isolinux.bin"
cp "$src/boot/isolinux.bin" "$out/tool-edges-boot.bin"
find "$src" -exec touch -h -d '2022-02-02 02:02:02' {} +
rm -f "$out/tool-edges.iso"
quiet xorriso -outdev "$out/tool-edges.iso" -volid TOOL_EDGES -map "$src" / \
  -boot_image any bin_path=/boot/isolinux.bin -boot_image any load_size=2048 -boot_image any cat_path=/boot/boot.cat

# The Rock Ridge NM of EVILPLACEHO becomes "../../evilX", of the same length.
"$py" - "$out/tool-edges.iso" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
old = b"NM\x10\x01\x00EVILPLACEHO"
assert data.count(old) == 1, data.count(old)
at = data.find(old)
data[at + 5:at + 16] = b"../../evilX"
open(path, "wb").write(data)
PY
