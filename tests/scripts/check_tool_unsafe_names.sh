#!/usr/bin/env bash
# Extracting an image whose names are "..", ".", empty, or hold separators
# and a drive prefix: nothing lands outside the target directory, every
# such name is reported, and the rest is extracted.
source "$(dirname "$0")/tool_common.sh"

image=$images/tool-unsafe.iso
mkdir -p "$work/jail/target"
run 1 extract "$image" -C "$work/jail/target"

# Only the target holds anything, and only what is safe to write. On Linux
# "a\b" and "C:x" are ordinary names; Windows replaces them.
if [ "$system" = Windows ]; then
  want_tree=". ./target ./target/C_x ./target/a_b ./target/a_b~2 ./target/keep ./target/keep/inner.txt ./target/ok.txt "
  pairs=("a_b:AXB" "a_b~2:AYB" "C_x:CZX")
  expected="dvd-image: note: '/a/b' holds a path separator; written as 'a_b'
dvd-image: note: '/a\\b' holds a path separator; written as 'a_b~2'
dvd-image: note: '/C:x' has a drive prefix; written as 'C_x'"
else
  want_tree=". ./target ./target/C:x ./target/a\\b ./target/a_b ./target/keep ./target/keep/inner.txt ./target/ok.txt "
  pairs=("a_b:AXB" "a\\b:AYB" "C:x:CZX")
  expected="dvd-image: note: '/a/b' holds a path separator; written as 'a_b'"
fi
expected="$expected
dvd-image: skipped '/..': it is named like a directory's link to itself or its parent
dvd-image: skipped an entry with an empty name in '/'
dvd-image: skipped '/.': it is named like a directory's link to itself or its parent
dvd-image: skipped '/..': it is named like a directory's link to itself or its parent"
[ "$(cd "$work/jail" && find . | LC_ALL=C sort | tr '\n' ' ')" = "$want_tree" ] ||
  fail "extracted: $(cd "$work/jail" && find . | LC_ALL=C sort | tr '\n' ' ')"
[ -z "$(find "$work" -name escape.txt)" ] || fail "the directory named .. was extracted"
for pair in "${pairs[@]}" "ok.txt:ok.txt" "keep/inner.txt:keep/inner.txt"; do
  [ "$(cat "$work/jail/target/${pair%:*}")" = "${pair##*:}" ] || fail "${pair%:*} holds the wrong entry"
done
[ "$(cat "$work/err")" = "$expected" ] || fail "messages differ:"$'\n'"$(diff <(echo "$expected") "$work/err")"

# Names only Windows refuses: kept on Linux, renamed there, said each.
run 0 extract "$images/tool-winnames.iso" -C "$work/winnames"
notes=0
while IFS='|' read -r name windows; do
  want=$name
  if [ "$system" = Windows ] && [ "$windows" != "$name" ]; then
    want=$windows
    notes=$((notes + 1))
    grep -qF "'/$name' " "$work/err" || fail "no word of renaming '$name'"
  fi
  [ "$(cat "$work/winnames/$want" 2>/dev/null)" = "$name" ] || fail "'$name' not written as '$want'"
done <<'TABLE'
CON|_CON
aux.txt|_aux.txt
trail.|trail_
end |end_
lt<gt>|lt_gt_
plain.txt|plain.txt
CASE.TXT|CASE.TXT
Case.txt|Case~2.txt
TABLE
[ "$(grep -c 'written as' "$work/err")" = "$notes" ] || fail "renaming notes: $(cat "$work/err")"

# sum names every file as extract wrote it, on each system's rules: in the
# extraction's directory sha256sum checks exactly the files there.
for name in tool-unsafe tool-winnames tool-edges; do
  status=0
  tool extract "$images/$name.iso" -C "$work/summed-$name" >/dev/null 2>&1 || status=$?
  [ "$status" -le 1 ] || fail "extract $name exited with $status"
  run 0 sum "$images/$name.iso" && cp "$work/out" "$work/$name.sums" || continue
  (cd "$work/summed-$name" && sha256sum -c --quiet --strict "$work/$name.sums") || fail "sha256sum -c of $name"
  py - "$work/$name.sums" "$work/summed-$name" <<'PY' || fail "sum of $name names other files than extract wrote"
import os, sys
names = []
for line in open(sys.argv[1], "rb").read().split(b"\n")[:-1]:
    escaped = line.startswith(b"\\")
    name = line[66 + escaped:]
    if escaped:
        name = name.replace(b"\\n", b"\n").replace(b"\\r", b"\r").replace(b"\\\\", b"\\")
    names.append(name)
top = os.fsencode(sys.argv[2])
on_disc = sorted(os.path.relpath(os.path.join(d, f), top) for d, _, files in os.walk(top) for f in files
                 if not os.path.islink(os.path.join(d, f)))
assert sorted(names) == on_disc, (sorted(names), on_disc)
PY
done
if [ "$system" = Windows ]; then
  for written in a_b_c_.txt back_slash trail_ new_line; do
    grep -q "  $written\$" "$work/tool-edges.sums" || fail "sum does not name $written as extract writes it"
  done
else
  grep -q '  \.\._\.\._evilX$' "$work/tool-edges.sums" || fail "sum names ../../evilX otherwise than extract"
fi

# The listing shows the names as the image has them.
run 0 tree --json "$image" && py -c '
import json, sys
names = sorted(e["path"] for e in json.load(open(sys.argv[1]))["entries"])
assert names == ["", ".", "..", "..", "../escape.txt", "C:x", "a/b", "a\\b", "keep", "keep/inner.txt", "ok.txt"], names
' "$work/out" || fail "tree --json of the unsafe image: $(cat "$work/out")"
# A NUL inside a Joliet name: kept whole by the view, renamed and said on
# extraction as other unsafe names are.
mkdir -p "$work/zero/src"
printf 'n' >"$work/zero/src/nulXname"
genisoimage -quiet -J -o "$work/zero/named.iso" "$work/zero/src" 2>/dev/null
py - "$work/zero/named.iso" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index("nulXname".encode("utf-16-be"))
data[at + 7] = 0  # the X's low byte: the unit is now U+0000
open(sys.argv[1], "wb").write(data)
PY
run 0 extract --fs joliet "$work/zero/named.iso" -C "$work/zero/out" &&
  [ "$(cat "$work/zero/out/nul_name")" = n ] &&
  [ "$(tr '\0' @ <"$work/err")" = "dvd-image: note: '/nul@name' holds a NUL character; written as 'nul_name'" ] ||
  fail "a NUL inside a name: $(tr '\0' @ <"$work/err"); $(ls -A "$work/zero/out")"
run 0 ls --fs joliet "$work/zero/named.iso" && [ "$(tr '\0' @ <"$work/out")" = "nul@name" ] ||
  fail "ls of a name holding a NUL: $(od -c "$work/out" | head -3)"
finish
