#!/usr/bin/env bash
# dvd-image's options and path rules, each case a row: combined short
# options, human sizes, local and UTC dates, --fs and --as-host, "..", a
# trailing "/", case on plain ISO 9660, sums that sha256sum checks, and the
# boot catalog.
source "$(dirname "$0")/tool_common.sh"

plain=$images/tool-plain.iso
joliet=$images/tool-joliet.iso
udf=$images/tool-udf.iso
src=$images/tool-src

# status | standard output must match (grep -E, each line of it) | arguments
cases="
0|^-[-rwx]{9} +1 - +9.0M 2021-03-04 05:06:07 LARGE.BIN$|ls -lh $udf DATA
0|^-[-rwx]{9} +1 - +98K 2020-02-29 12:00:00 RANDOM.BIN$|ls -l -h $udf DATA
0|^-[-rwx]{9} +1 - +9437185 2021-03-04 05:06:07 LARGE.BIN$|ls -l $udf DATA --utc
0|^README.TXT$|ls $udf --fs udf
0|^README.TXT$|ls $udf --fs joliet
0|^README.TXT$|ls $udf --fs iso9660
0|^README.TXT$|ls $udf --as-host
0|^README.TXT$|ls $plain DOCS/../..
0|^Read me first.$|cat $plain ../../README.TXT
0|^Read me first.$|cat $plain DOCS/DEEP/../../README.TXT
0|^Read me first.$|cat $plain readme.txt
0|^Notes.$|cat $plain docs/Notes.txt;1
0|^Read me first.$|cat $udf --fs iso9660 readme.txt
4||cat $joliet readme.txt
4||cat $udf readme.txt
0|^  NOTES.TXT$|tree $plain DOCS/
0|^DEEP/LEVEL3/FILE.TXT$|tree --paths $plain DOCS
"
while IFS='|' read -r status pattern words; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086
  run "$status" $words || continue
  [ -z "$pattern" ] || grep -Eq -- "$pattern" "$work/out" || fail "dvd-image $words: no line matches $pattern: $(cat "$work/out")"
done <<<"$cases"

# Local time by default, UTC on request; JSON always UTC. (Wine takes its
# zone from the host's settings, not from TZ.)
if [ "$system" != Windows ]; then
  TZ=Asia/Tokyo run 0 ls -l "$plain" README.TXT && grep -q ' 2021-03-04 14:06:07 README.TXT$' "$work/out" ||
    fail "local time: $(cat "$work/out")"
fi
TZ=Asia/Tokyo run 0 ls -l --utc "$plain" README.TXT && grep -q ' 2021-03-04 05:06:07 README.TXT$' "$work/out" ||
  fail "--utc: $(cat "$work/out")"
TZ=Asia/Tokyo run 0 ls --json "$plain" README.TXT && grep -q '"date":"2021-03-04T05:06:07Z"' "$work/out" ||
  fail "JSON in UTC: $(cat "$work/out")"

# sum: sha256sum's lines, under the names extract writes, for the image or
# a subtree.
for path in "" DOCS; do
  # shellcheck disable=SC2086
  run 0 sum "$udf" $path && cp "$work/out" "$work/sums" || continue
  (cd "$src" && sha256sum --quiet -c "$work/sums") >&2 ||
    fail "sum $path does not check against the source: $(cat "$work/sums")"
  [ "$(wc -l <"$work/sums")" = "$(find "$src${path:+/$path}" -type f | wc -l)" ] || fail "sum $path: not every file"
done

# The boot catalog: listed, and each entry written, by default under the
# image's name in the current directory.
run 0 boot --list "$plain" && [ "$(sed 1d "$work/out" | wc -l)" = 1 ] && grep -Eq '^ +0 +BIOS +no +yes .* 2048  /BOOT/LOADER.BIN$' "$work/out" ||
  fail "boot --list: $(cat "$work/out")"
(cd "$work" && tool boot "$plain" >out 2>err) && cmp -s "$work/tool-plain-boot0.img" "$src/BOOT/LOADER.BIN" &&
  grep -q "written to 'tool-plain-boot0.img'" "$work/err" || fail "boot with the default name: $(cat "$work/err")"
efi=$images/tool-efi.iso
run 0 boot --list "$efi" && [ "$(sed 1d "$work/out" | wc -l)" = 2 ] && grep -Eq '^ +0 +BIOS ' "$work/out" &&
  grep -Eq '^ +1 +UEFI +no +yes .* 1474560  /boot/efi.img$' "$work/out" || fail "boot --list of BIOS+UEFI: $(cat "$work/out")"
xorriso -osirrox on -indev "$efi" -extract /boot/efi.img "$work/efi-want.img" >/dev/null 2>&1
run 0 boot "$efi" --entry 1 -o "$work/efi.img" && cmp -s "$work/efi.img" "$work/efi-want.img" ||
  fail "boot --entry 1 is not the UEFI image"
# The sample is a UDF bridge: its boot entry is on the ISO 9660 side.
sample=$(cd "$(dirname "$0")/../.." && pwd)/samples/sample.iso
run 0 info "$sample" && grep -q 'entry 0: BIOS' "$work/out" || fail "info of the sample: $(cat "$work/out")"
run 0 cat "$sample" boot/boot.img && cp "$work/out" "$work/sample-want.img"
(cd "$work" && tool boot "$sample" >out 2>err) && cmp -s "$work/sample-boot0.img" "$work/sample-want.img" ||
  fail "the sample's boot image: $(cat "$work/err")"
finish
