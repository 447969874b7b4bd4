#!/usr/bin/env bash
# Images for the disc view's date checks: one tree with known UTC times,
# mastered by genisoimage (Rock Ridge, Joliet and UDF) under two time zones:
#   disc-tz-newyork.iso   TZ=America/New_York (UDF records -05:00)
#   disc-tz-tokyo.iso     TZ=Asia/Tokyo (UDF records +09:00)
# Every entry of disc-tz-src/ was modified at 2021-03-04 05:06:07 UTC.
set -euo pipefail
out=$1
mkdir -p "$out"
src="$out/disc-tz-src"
rm -rf "$src"
mkdir -p "$src/sub"
printf 'a\n' >"$src/a.txt"
printf 'b\n' >"$src/sub/b.txt"
touch -d '@1614834367' "$src/a.txt" "$src/sub/b.txt" "$src/sub"
TZ=America/New_York genisoimage -quiet -R -J -udf -o "$out/disc-tz-newyork.iso" "$src"
TZ=Asia/Tokyo genisoimage -quiet -R -J -udf -o "$out/disc-tz-tokyo.iso" "$src"
