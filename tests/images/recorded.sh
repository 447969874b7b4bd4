#!/usr/bin/env bash
# Images that carry what their writers recorded in forms readers tend to
# rewrite, each read back as recorded:
#   recorded-versions.iso  pycdlib, plain ISO 9660: FOO.TXT in versions 1, 2
#                          and 5, SOLO.TXT;3 alone
#   recorded-links.iso     xorriso, Rock Ridge: links to ".///file", "/x//..",
#                          "//" and "a//", whose SL components are written as
#                          given
#   recorded-2040.iso      genisoimage, plain ISO 9660: a file of 2040-01-01
#                          00:00:00 UTC, whose zone byte it writes as 160
set -euo pipefail
out=$1
mkdir -p "$out"
export TZ=UTC
source "$(dirname "$0")/common.bash"

"$py" - "$out/recorded-versions.iso" <<'PY'
import io, sys
import pycdlib
iso = pycdlib.PyCdlib()
iso.new(interchange_level=1)
for version, data in [(1, b"version one\n"), (2, b"version two\n"), (5, b"version five\n")]:
    iso.add_fp(io.BytesIO(data), len(data), "/FOO.TXT;%d" % version)
iso.add_fp(io.BytesIO(b"solo\n"), 5, "/SOLO.TXT;3")
iso.write(sys.argv[1])
iso.close()
PY

links=$out/recorded-links
rm -rf "$links"
mkdir -p "$links"
ln -s './//file' "$links/dots"
ln -s '/x//..' "$links/absolute"
ln -s '//' "$links/slashes"
ln -s 'a//' "$links/trailing"
find "$links" -exec touch -h -d '2021-03-04 05:06:07' {} +
quiet xorriso -as mkisofs -R -o "$out/recorded-links.iso" "$links"

late=$out/recorded-2040
rm -rf "$late"
mkdir -p "$late"
printf 'late\n' >"$late/LATE.TXT"
touch -d '2040-01-01 00:00:00 UTC' "$late/LATE.TXT"
quiet genisoimage -o "$out/recorded-2040.iso" "$late"
