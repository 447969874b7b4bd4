#!/usr/bin/env bash
# dvd-image cat, extract and boot, byte for byte and date for date against
# the trees the test images were made from; existing files and links in the
# target directory.
source "$(dirname "$0")/tool_common.sh"

src=$images/tool-src

# Whole images: every byte, name and date comes back.
for image in tool-plain tool-joliet tool-udf tool-names-joliet tool-names-udf; do
  from=$src
  case $image in tool-names-*) from=$images/tool-names ;; esac
  out=$work/$image
  run 0 extract "$images/$image.iso" -C "$out" || continue
  diff -r "$from" "$out" >&2 || fail "extract of $image differs from its source"
  [ "$(manifest "$from")" = "$(manifest "$out")" ] ||
    fail "extract of $image: kinds, sizes or dates differ:"$'\n'"$(diff <(manifest "$from") <(manifest "$out"))"
  [ ! -s "$work/err" ] || fail "extract of $image said: $(cat "$work/err")"
done

# Large files go from the image by the system; zisofs files, whose bytes
# are not in the image as they are, are copied (their sources keep times
# finer than the images record, so only bytes are compared).
for image in rr-zisofs-xorriso rr-zisofs-mkzftree; do
  run 0 extract "$images/$image.iso" -C "$work/$image" && [ ! -s "$work/err" ] &&
    diff -r "$images/rr-src-zisofs" "$work/$image" >&2 || fail "extract of $image differs from its source"
done

# cat, by either spelling of an ISO name.
for image in tool-plain tool-joliet tool-udf; do
  for path in README.TXT DATA/LARGE.BIN /DATA/RANDOM.BIN DATA/EMPTY.DAT DOCS/DEEP/LEVEL3/FILE.TXT; do
    run 0 cat "$images/$image.iso" "$path" && cmp -s "$work/out" "$src/$path" || fail "cat $image $path"
  done
done
run 0 cat "$images/tool-plain.iso" 'DOCS/NOTES.TXT;1' && cmp -s "$work/out" "$src/DOCS/NOTES.TXT" ||
  fail "cat NOTES.TXT;1"

# A large file that lies in the image as it is goes out by the system where
# it can: into a pipe, and into a file opened to append, which only the
# tool's own writes reach; cut off by the image's end, what the image holds
# of it goes, and then the line that says where it stops.
for image in tool-plain tool-udf; do
  tool cat "$images/$image.iso" DATA/LARGE.BIN 2>"$work/err" | cmp -s - "$src/DATA/LARGE.BIN" &&
    [ ! -s "$work/err" ] || fail "cat $image DATA/LARGE.BIN into a pipe: $(cat "$work/err")"
  printf x >"$work/appended"
  tool cat "$images/$image.iso" DATA/LARGE.BIN >>"$work/appended" 2>"$work/err" &&
    cmp -s <(tail -c +2 "$work/appended") "$src/DATA/LARGE.BIN" || fail "cat $image DATA/LARGE.BIN appended"
done
cp "$images/tool-plain.iso" "$work/cut.iso"
# LARGE.BIN's extent from its directory record (ECMA-119 9.1.3), 3 MB in.
py - "$work/cut.iso" <<'PY'
import os, struct, sys
data = open(sys.argv[1], "rb").read()
record = data.index(b"LARGE.BIN;1") - 33
os.truncate(sys.argv[1], struct.unpack_from("<I", data, record + 2)[0] * 2048 + 3000000)
PY
run 1 cat "$work/cut.iso" DATA/LARGE.BIN && cmp -s "$work/out" <(head -c 3000000 "$src/DATA/LARGE.BIN") &&
  grep -qx "dvd-image: read 3000000 of the 9437185 bytes of '/DATA/LARGE.BIN': the file's data lie beyond the end of the image" \
    "$work/err" && grep -q "^dvd-image: image '$work/cut.iso' is truncated: " "$work/err" && [ "$(wc -l <"$work/err")" = 2 ] ||
  fail "cat of a file cut off by the image's end: $(cat "$work/err")"
run 1 sum "$work/cut.iso" DATA/LARGE.BIN &&
  [ "$(cat "$work/out")" = "$(head -c 3000000 "$src/DATA/LARGE.BIN" | sha256sum | cut -d' ' -f1)  LARGE.BIN" ] &&
  [ "$(grep -vc ' is truncated: ' "$work/err")" = 1 ] || fail "sum of a file cut off by the image's end: $(cat "$work/out" "$work/err")"

# UDF files blank names under "[]"; the tool reaches them by their names.
blank=$images/tool-blank-udf.iso
run 0 cat "$blank" "   /   " && [ "$(cat "$work/out")" = "blank file" ] || fail "cat of a blank UDF name"
blank_name="   "
[ "$system" = Windows ] && blank_name="___"  # Windows drops trailing spaces
run 0 extract "$blank" -C "$work/blank" && [ "$(cat "$work/blank/$blank_name/$blank_name")" = "blank file" ] &&
  [ "$(cat "$work/blank/ok.txt")" = ok ] || fail "extract of blank UDF names: $(ls -A "$work/blank")"

# A subtree comes with its own directory; a file alone.
run 0 extract "$images/tool-udf.iso" DOCS/DEEP -C "$work/part" &&
  [ "$(manifest "$src/DOCS/DEEP")" = "$(manifest "$work/part/DEEP")" ] || fail "extract of DOCS/DEEP"
run 0 extract "$images/tool-joliet.iso" DATA/RANDOM.BIN -C "$work/one" &&
  [ "$(manifest "$work/one")" = "$(manifest "$src/DATA" | grep '^RANDOM.BIN ')" ] || fail "extract of one file"

# Nothing that exists is replaced without --force; the rest goes on.
mkdir -p "$work/keep/DOCS"
printf 'mine\n' >"$work/keep/README.TXT"
printf 'mine too\n' >"$work/keep/DOCS/NOTES.TXT"
run 1 extract "$images/tool-plain.iso" -C "$work/keep"
[ "$(cat "$work/keep/README.TXT")" = mine ] && [ "$(cat "$work/keep/DOCS/NOTES.TXT")" = "mine too" ] ||
  fail "extract replaced a file without --force"
[ "$(cat "$work/err")" = "dvd-image: 2 files exist already and were kept (--force replaces them, --skip-existing keeps them without this message)" ] ||
  fail "extract over existing files: $(cat "$work/err")"
cmp -s "$work/keep/DATA/LARGE.BIN" "$src/DATA/LARGE.BIN" || fail "extract stopped at an existing file"
run 0 extract "$images/tool-plain.iso" -C "$work/keep" --force && diff -r "$src" "$work/keep" >&2 ||
  fail "extract --force did not replace"

# Links standing in the target are never followed, with or without --force.
# Wine shows host links as reparse points but cannot delete them, so there
# --force is left out.
forces=("" --force)
[ "$system" = Windows ] && forces=("")
for force in "${forces[@]}"; do
  rm -rf "$work/links" "$work/elsewhere"
  mkdir -p "$work/links" "$work/elsewhere"
  ln -s ../elsewhere "$work/links/DOCS"
  ln -s ../elsewhere/readme "$work/links/README.TXT"
  ln -s ../elsewhere/large "$work/links/DATA"
  status=1
  [ -n "$force" ] && status=0
  # shellcheck disable=SC2086
  run $status extract "$images/tool-joliet.iso" -C "$work/links" $force
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "extract $force wrote through a link: $(ls -A "$work/elsewhere")"
  if [ -n "$force" ]; then
    diff -r "$src" "$work/links" >&2 || fail "extract --force did not replace the links"
  else
    [ -L "$work/links/DOCS" ] && [ -L "$work/links/README.TXT" ] || fail "extract removed a link without --force"
    grep -q "not extracted: '/DOCS': something other than a directory" "$work/err" || fail "links: $(cat "$work/err")"
  fi
done

# The progress line: on request, or never.
run 0 extract "$images/tool-udf.iso" DATA -C "$work/progress" --progress &&
  grep -Eq 'extracting: 3 of 3 files, 9\.10 MiB of 9\.10 MiB \(100%\), [0-9.]+ [KMG]?i?B/s$' "$work/err" ||
  fail "no progress line: $(cat "$work/err")"
run 0 extract "$images/tool-udf.iso" DATA -C "$work/quiet" && [ ! -s "$work/err" ] || fail "progress line off a terminal"

# The boot image, to a file or to stdout, never over a file without --force.
run 0 boot "$images/tool-plain.iso" -o "$work/boot.img" && cmp -s "$work/boot.img" "$src/BOOT/LOADER.BIN" ||
  fail "boot -o FILE"
run 0 boot "$images/tool-plain.iso" -o - && cmp -s "$work/out" "$src/BOOT/LOADER.BIN" || fail "boot -o -"
printf 'mine\n' >"$work/boot.img"
run 1 boot "$images/tool-plain.iso" -o "$work/boot.img" && [ "$(cat "$work/boot.img")" = mine ] ||
  fail "boot replaced a file without --force"
run 0 boot "$images/tool-plain.iso" -o "$work/boot.img" --force && cmp -s "$work/boot.img" "$src/BOOT/LOADER.BIN" ||
  fail "boot --force"
finish
