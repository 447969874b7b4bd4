#!/usr/bin/env bash
# Two small images of one tree: plain ISO 9660 and a UDF bridge.
set -euo pipefail
out=$1
src=$out/lifecycle-src
rm -rf "$src"
mkdir -p "$src/docs"
printf 'hello from the image\n' > "$src/docs/hello.txt"
printf 'top\n' > "$src/top.txt"
genisoimage -quiet -V LIFECYCLE -o "$out/lifecycle.iso" "$src"
genisoimage -quiet -udf -V LIFECYCLE -o "$out/lifecycle-udf.iso" "$src"
