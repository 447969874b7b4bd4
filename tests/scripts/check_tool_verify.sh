#!/usr/bin/env bash
# verify: each check that applies holds on a sound image and fails, naming
# what is wrong, once the image is damaged; where a peer checks the same
# thing (checkisomd5, xorriso -check_md5), it gives the same answer.
source "$(dirname "$0")/tool_common.sh"

src=$images/verify-src

# expect STATUS IMAGE PATTERN [ARGS...]: verify exits with STATUS and its
# output holds a line matching PATTERN.
expect() {
  local want=$1 image=$2 pattern=$3
  shift 3
  run "$want" verify "$image" "$@" || return 0
  grep -qE -- "$pattern" "$work/out" || fail "verify $(basename "$image") $*: no line like '$pattern' in: $(cat "$work/out")"
}

# A copy of an image with one byte at OFFSET replaced, as $work/NAME.
damaged() {
  cp "$1" "$work/$2"
  printf '\x5a' | dd of="$work/$2" bs=1 seek="$3" conv=notrunc status=none
  echo "$work/$2"
}
# Where a file's first byte lies in an image, by its Rock Ridge path.
offset_of() {
  py - "$1" "$2" <<'PY'
import sys, pycdlib
iso = pycdlib.PyCdlib(); iso.open(sys.argv[1])
rec = iso.get_record(rr_path=sys.argv[2])
print(rec.extent_location() * 2048)
PY
}

# Sound images: every check holds.
expect 0 "$images/verify-lists.iso" '^md5sum.txt: ok: 3 files match$'
grep -qE '^pool/SHA256SUMS: ok: 2 files match$' "$work/out" || fail "the BSD-form list: $(cat "$work/out")"
grep -qE '^files: ok: ' "$work/out" && grep -qE '^size: ok: ' "$work/out" || fail "sound image: $(cat "$work/out")"
expect 0 "$images/verify-isomd5.iso" '^isomd5sum tag: ok: '
expect 0 "$images/verify-xorriso.iso" '^xorriso MD5 tags: ok: '
expect 0 "$images/verify-lists.iso" '^against .*: ok: the tree matches the directory$' --against "$src" --meta

# A wrong line in a list names its file.
expect 1 "$images/verify-badlist.iso" '^md5sum.txt: FAILED: 1 of 3 files do not match$'
grep -qxF '  pool/main/package.deb: MD5 differs' "$work/out" || fail "the wrong line's file: $(cat "$work/out")"

# A byte changed inside a file: the list, the tags and the peers all fail.
deb=$(offset_of "$images/verify-isomd5.iso" /pool/main/package.deb)
bad=$(damaged "$images/verify-isomd5.iso" isomd5-bad.iso $((deb + 100)))
expect 1 "$bad" '^isomd5sum tag: FAILED: '
grep -qxF '  pool/main/package.deb: MD5 differs' "$work/out" || fail "a changed byte under md5sum.txt: $(cat "$work/out")"
if command -v checkisomd5 >/dev/null; then
  checkisomd5 "$images/verify-isomd5.iso" >/dev/null 2>&1 || fail "checkisomd5 refuses the sound tagged image"
  ! checkisomd5 "$bad" >/dev/null 2>&1 || fail "checkisomd5 takes the damaged tagged image"
fi
deb=$(offset_of "$images/verify-xorriso.iso" /pool/main/package.deb)
bad=$(damaged "$images/verify-xorriso.iso" xorriso-bad.iso $((deb + 100)))
expect 1 "$bad" '^xorriso MD5 tags: FAILED: '
grep -qE '^  session tag at block [0-9]+: blocks [0-9]+-[0-9]+ do not match their MD5$' "$work/out" ||
  fail "the damaged session's tag: $(cat "$work/out")"
if command -v xorriso >/dev/null; then
  xorriso -no_rc -md5 on -indev "$images/verify-xorriso.iso" -check_md5 FAILURE -- >/dev/null 2>&1 ||
    fail "xorriso -check_md5 refuses the sound image"
  ! xorriso -no_rc -md5 on -indev "$bad" -check_md5 FAILURE -- >/dev/null 2>&1 ||
    fail "xorriso -check_md5 takes the damaged image"
fi

# An image cut in half: its size, and the files it no longer holds.
half=$work/half.iso
head -c $(($(stat -c %s "$images/verify-lists.iso") / 2)) "$images/verify-lists.iso" >"$half"
expect 1 "$half" '^size: FAILED: cut short: '
grep -qE '^files: FAILED: ' "$work/out" || fail "the half image's files: $(cat "$work/out")"

# --against: a changed, a missing and an extra file are each named.
cp -a "$src" "$work/tree"
printf 'Read me!\n' >"$work/tree/README.txt"
touch -r "$src/README.txt" "$work/tree/README.txt"
rm "$work/tree/docs/manual.pdf"
: >"$work/tree/extra.txt"
expect 1 "$images/verify-lists.iso" '^against .*: FAILED: 3 differences$' --against "$work/tree"
for line in '  README.txt: the bytes differ from byte 7' '  only in the image: docs/manual.pdf' \
  '  only in the directory: extra.txt'; do
  grep -qxF -- "$line" "$work/out" || fail "--against should say '$line': $(cat "$work/out")"
done
if [ "$system" != Windows ]; then
  chmod 0600 "$work/tree/pool/main/package.deb"
  run 1 verify "$images/verify-lists.iso" --against "$work/tree" --meta
  grep -qF '  pool/main/package.deb: mode 0' "$work/out" || fail "--meta and a mode: $(cat "$work/out")"
fi

# Raw sectors: a sound rip passes; one damaged sector names its file and
# block.
raw=$images/source-tree-mode1.bin
expect 0 "$raw" '^files: ok: '
cp "$raw" "$work/damaged.bin"
block=$(block_of_big_bin "$raw")
printf '\x55' | dd of="$work/damaged.bin" bs=1 seek=$((block * 2352 + 16 + 100)) conv=notrunc status=none
expect 1 "$work/damaged.bin" '^files: FAILED: '
grep -qE "^  (.*/)?big.bin: damaged sector at block $block\$" "$work/out" || fail "the damaged block: $(cat "$work/out")"

# --json for scripts; usage and missing images as for every command.
run 1 verify "$images/verify-badlist.iso" --json
py -c 'import json, sys; d = json.load(open(sys.argv[1])); assert not d["ok"]; assert any(c["check"] == "md5sum.txt" and c["result"] == "failed" for c in d["checks"])' \
  "$work/out" || fail "verify --json: $(head -c 600 "$work/out")"
run 2 verify "$images/verify-lists.iso" --meta
run 2 verify "$images/verify-lists.iso" --against "$work/no-such-dir"
run 3 verify "$work/no-such.iso"

finish
