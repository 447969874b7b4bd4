#!/usr/bin/env bash
# Images cut short: every command says so in one line; the commands that
# list or read exit 1 where the cut left entries out and say how many;
# info counts them and shows the first few (all with --verbose).
source "$(dirname "$0")/tool_common.sh"

# --- A plain ISO 9660 cut inside its data: the tree is whole, a file not.
plain=$work/plain-cut.iso
head -c 200000 "$images/tool-plain.iso" >"$plain"
line="dvd-image: image '$plain' is truncated: it holds 200000 of the $(stat -c %s "$images/tool-plain.iso") bytes its ISO 9660 volume claims"
for words in "info" "ls" "tree" "sum README.TXT" "cat README.TXT" "extract README.TXT -C $work/one" "boot --list"; do
  # shellcheck disable=SC2086
  set -- $words
  command=$1
  shift
  run 0 "$command" "$plain" "$@" || continue
  [ "$(grep -cxF "$line" "$work/err")" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] ||
    fail "$command of a cut ISO: $(cat "$work/err")"
done
run 0 info "$plain" && grep -q "^Truncated: *it holds 200000 of the" "$work/out" || fail "info of a cut ISO: $(cat "$work/out")"
run 0 info --json "$plain" && grep -q '"imageSize":200000,' "$work/out" || fail "info --json of a cut ISO: $(head -c 300 "$work/out")"
run 1 cat "$plain" DATA/LARGE.BIN || true
if [ "$system" != Windows ] && [ -e /dev/fuse ] && tool mount --help >/dev/null 2>&1; then
  mkdir "$work/mnt"
  if run 0 mount "$plain" "$work/mnt"; then
    grep -qxF "$line" "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] || fail "mount of a cut ISO: $(cat "$work/err")"
    tool umount "$work/mnt" || fail "umount after mounting a cut ISO"
  fi
fi

# --- A UDF bridge cut inside its file entries: most of the tree is left out.
src=$work/many
mkdir -p "$src/a" "$src/b"
for i in $(seq 1 150); do
  printf 'file %s\n' "$i" >"$src/a/f$i.txt"
  printf 'file %s\n' "$i" >"$src/b/g$i.txt"
done
genisoimage -quiet -udf -J -o "$work/many.iso" "$src" 2>/dev/null
cut=$work/many-cut.iso
head -c 800000 "$work/many.iso" >"$cut"
run 0 info "$cut" || true
count=$(sed -n 's/^    left out: \([0-9]*\) entries, the first 5 (--verbose lists all):$/\1/p' "$work/out")
[ -n "$count" ] && [ "$count" -gt 5 ] && [ "$(grep -c '^      [ab]/[fg][0-9]*\.txt: ' "$work/out")" = 5 ] ||
  fail "info of a cut UDF does not sum up what it left out: $(head -c 800 "$work/out")"
grep -q '^Truncated: *it holds 800000 of the [0-9]* bytes its UDF volume claims$' "$work/out" || fail "info does not say the UDF is cut"
run 0 info --verbose "$cut" && [ "$(grep -c '^      [ab]/[fg][0-9]*\.txt: ' "$work/out")" = "$count" ] ||
  fail "info --verbose does not list all $count left out"
run 1 ls "$cut" b
# A file left out is there on the disc: cat says why it cannot read it.
run 0 info --verbose "$cut"
left=$(sed -n 's/^      \([ab]\/[fg][0-9]*\.txt\): .*/\1/p' "$work/out" | head -n 1)
run 1 cat "$cut" "$left" && grep -q "^dvd-image: '/$left' was left out of the UDF tree: " "$work/err" ||
  fail "cat of a file left out: $(cat "$work/err")"
run 4 cat "$cut" a/nope || true
listed=0
for words in "ls" "tree" "tree --paths" "sum" "extract -C $work/out-cut"; do
  # shellcheck disable=SC2086
  run 1 $words "$cut" || continue
  grep -q "^dvd-image: image '$cut' is truncated: " "$work/err" || fail "$words of a cut UDF does not say it is cut"
  grep -q "^dvd-image: [0-9]* entries of the UDF tree left out (dvd-image info --verbose lists them with their reasons)$" "$work/err" ||
    fail "$words of a cut UDF does not say what it left out: $(head -c 400 "$work/err")"
  [ "$words" != "tree --paths" ] || listed=$(wc -l <"$work/out")
done
[ "$listed" -gt 0 ] && [ $((listed + count)) -eq 302 ] || fail "the cut tree lists $listed and leaves out $count of 302 entries"

# --- A zisofs file whose header is damaged is noted beside what a tree
# left out, but it is listed: the listing does not fail for it.
py - "$images/rr-zisofs-xorriso.iso" "$work/zisofs.iso" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(bytes([0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07]))  # the zisofs magic
data[at + 12] = 0xFF  # a block size no reader takes
open(sys.argv[2], "wb").write(data)
PY
run 0 info "$work/zisofs.iso" && grep -q '^      text.txt: zisofs ' "$work/out" || fail "info of a damaged zisofs file: $(cat "$work/out")"
run 0 ls "$work/zisofs.iso" && grep -qx text.txt "$work/out" && [ ! -s "$work/err" ] ||
  fail "ls of a damaged zisofs file: $(cat "$work/err")"
finish
