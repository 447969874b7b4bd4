#!/usr/bin/env bash
# Bridges of UDF and Rock Ridge, for the choice of the default tree:
#   default-src/            a link, a FIFO, a name of 150 characters, a
#                           read-only directory, hidden.txt
#     default-same.iso      genisoimage -R -J -udf: both trees hold the same
#                           files (UDF with stand-ins and a cut name)
#     default-hidden.iso    the same with hidden.txt hidden from ISO 9660 and
#                           Rock Ridge only: UDF holds a file Rock Ridge lacks
set -euo pipefail
out=$1
mkdir -p "$out"
export TZ=UTC
source "$(dirname "$0")/common.bash"

src=$out/default-src
rm -rf "$src"
mkdir -p "$src/docs" "$src/locked"
printf 'Notes.\n' >"$src/docs/notes.txt"
printf 'Not in Rock Ridge.\n' >"$src/hidden.txt"
printf 'Locked in.\n' >"$src/locked/inside.txt"
printf 'Long.\n' >"$src/$(printf 'n%.0s' $(seq 150))"
ln -s docs/notes.txt "$src/link"
mkfifo "$src/fifo"
chmod 0555 "$src/locked"
find "$src" -exec touch -h -d '2021-03-04 05:06:07' {} +
quiet genisoimage -R -J -udf -V DEFAULT -o "$out/default-same.iso" "$src"
quiet genisoimage -R -J -udf -V DEFAULT -hide hidden.txt -o "$out/default-hidden.iso" "$src"
chmod 0755 "$src/locked"
