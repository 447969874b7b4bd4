#!/usr/bin/env bash
# Images for verify, each next to the tree it was made from:
#   verify-src/            files with an md5sum.txt (Debian's "./path" form)
#                          and a SHA256SUMS (BSD form) that hold
#     verify-lists.iso     Rock Ridge and Joliet
#     verify-badlist.iso   the same with one md5sum.txt line wrong
#     verify-isomd5.iso    implantisomd5's tag in the primary descriptor
#     verify-xorriso.iso   xorriso's MD5 tags (-md5 on)
set -euo pipefail
out=$1
mkdir -p "$out"
export TZ=UTC
source "$(dirname "$0")/common.bash"

src=$out/verify-src
rm -rf "$src" "$out/verify-badsrc"
mkdir -p "$src/pool/main" "$src/docs"
fill "$src/pool/main/package.deb" 300000 21
fill "$src/docs/manual.pdf" 70000 22
printf 'Read me.\n' >"$src/README.txt"
# Large enough that isomd5sum's fragments each hold whole blocks.
fill "$src/pool/main/large.bin" 3000000 23
(cd "$src" && md5sum ./README.txt ./pool/main/package.deb ./docs/manual.pdf >md5sum.txt)
(cd "$src/pool" && sha256sum --tag main/package.deb main/large.bin >SHA256SUMS)
find "$src" -exec touch -d '2022-02-03 04:05:06' {} +

quiet genisoimage -o "$out/verify-lists.iso" -V VERIFY -R -J "$src"
cp -a "$src" "$out/verify-badsrc"
# The digest of package.deb with its first digit changed.
"$py" -c 'import sys; p = sys.argv[1]; l = open(p).read().split("\n"); l[1] = ("e" if l[1][0] == "f" else "f") + l[1][1:]; open(p, "w").write("\n".join(l))' \
  "$out/verify-badsrc/md5sum.txt"
quiet genisoimage -o "$out/verify-badlist.iso" -V VERIFY -R -J "$out/verify-badsrc"
cp "$out/verify-lists.iso" "$out/verify-isomd5.iso"
quiet implantisomd5 "$out/verify-isomd5.iso"
rm -f "$out/verify-xorriso.iso"
quiet xorriso -no_rc -outdev "$out/verify-xorriso.iso" -md5 on -map "$src" / -commit
