#!/usr/bin/env bash
# Names as the tool shows and writes them: escapes that would act on a
# terminal are quoted there (listings and messages) and passed through
# elsewhere; -0 paths for scripts; names in many scripts survive listing,
# extraction and sums, natively and under Wine.
source "$(dirname "$0")/tool_common.sh"

escape=$images/tool-escape.iso

# Off a terminal the names are the bytes the image holds; JSON escapes them.
run 0 ls "$escape" && [ "$(od -An -c "$work/out" | tr -s ' ')" = "$(printf 'dir\ab/\n\033[2J\033[Hhi!\nline\nbreak\n' | od -An -c | tr -s ' ')" ] ||
  fail "ls off a terminal: $(od -c "$work/out" | head)"
run 0 tree --json "$escape" && py -c '
import json, sys
names = sorted(e["path"] for e in json.load(open(sys.argv[1]))["entries"])
assert names == ["\x1b[2J\x1b[Hhi!", "dir\x07b", "dir\x07b/in.txt", "line\nbreak"], names
raw = open(sys.argv[1], "rb").read()
assert b"\x1b" not in raw and b"\\u001b" in raw, raw' "$work/out" || fail "tree --json of escapes: $(cat "$work/out")"
run 0 tree --paths -0 "$escape" && py -c '
import sys
paths = open(sys.argv[1], "rb").read().split(b"\0")
assert paths[-1] == b"" and sorted(paths[:-1]) == [b"\x1b[2J\x1b[Hhi!", b"dir\x07b", b"dir\x07b/in.txt", b"line\nbreak"], paths
' "$work/out" || fail "tree --paths -0: $(od -c "$work/out" | head)"

# On a terminal (Linux: a pseudo-terminal) nothing reaches it raw.
on_terminal() {
  py - "$tool_exe" "$@" <<'PY'
import os, pty, subprocess, sys
master, slave = pty.openpty()
p = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave)
os.close(slave)
out = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
p.wait()
sys.stdout.buffer.write(out)
PY
}
if [ "$system" != Windows ]; then
  # name | what the terminal shows for it
  while IFS='|' read -r name shown; do
    on_terminal ls "$escape" >"$work/tty"
    grep -qF -- "$shown" "$work/tty" || fail "ls on a terminal does not show $name as $shown: $(od -c "$work/tty" | head)"
  done <<'TABLE'
escape|$'\033''[2J'$'\033''[Hhi!'
newline|'line'$'\012''break'
bell|'dir'$'\007''b'/
TABLE
  on_terminal sum "$escape" >"$work/tty"
  grep -qF -- "  \$'\\033''[2J'\$'\\033''[Hhi!'" "$work/tty" && ! grep -q $'\033' "$work/tty" ||
    fail "sum on a terminal: $(od -c "$work/tty" | head)"
  on_terminal tree -l "$escape" >"$work/tty"
  ! grep -q $'\033' "$work/tty" || fail "tree -l on a terminal lets an escape through"
  # A path below a directory whose name needs quoting is quoted whole.
  on_terminal tree --paths "$escape" >"$work/tty"
  grep -qF -- "'dir'\$'\\007''b/in.txt'" "$work/tty" && ! grep -q $'\033' "$work/tty" ||
    fail "tree --paths on a terminal: $(od -c "$work/tty" | head)"
  on_terminal cat "$escape" $'nope\033[2J' >"$work/tty"
  grep -qF "'/nope'\$'\\033''[2J'" "$work/tty" && ! grep -q $'\033' "$work/tty" ||
    fail "a message on a terminal lets an escape through: $(od -c "$work/tty" | head)"
  on_terminal ls "$images/tool-scripts-udf.iso" >"$work/tty"
  grep -q 'FéжΘvrier.txt' "$work/tty" && ! grep -q "'" "$work/tty" || fail "printable names quoted on a terminal: $(cat "$work/tty")"
fi

# Names in many scripts: listed as the source has them, extracted intact,
# summed under the names extract writes.
scripts=$images/tool-scripts
for image in tool-scripts-udf tool-scripts-joliet; do
  run 0 tree --paths "$images/$image.iso" || continue
  [ "$(LC_ALL=C sort "$work/out")" = "$(cd "$scripts" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)" ] ||
    fail "tree --paths of $image: $(cat "$work/out")"
  run 0 extract "$images/$image.iso" -C "$work/$image" && diff -r "$scripts" "$work/$image" >&2 ||
    fail "extract of $image differs from its source"
  run 0 sum "$images/$image.iso" && (cd "$work/$image" && sha256sum --quiet -c "$work/out") >&2 ||
    fail "sum of $image does not check out: $(cat "$work/out")"
  run 0 cat "$images/$image.iso" 日本語のフォルダ/日本語.txt && [ "$(cat "$work/out")" = nihongo ] ||
    fail "cat of a CJK path in $image"
done
run 0 ls --json "$images/tool-scripts-udf.iso" Фотографии/Лето && py -c '
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["path"] == "/Фотографии/Лето" and [e["name"] for e in d["entries"]] == ["пляж.txt"], d' "$work/out" ||
  fail "ls --json of a Cyrillic path: $(cat "$work/out")"
finish
