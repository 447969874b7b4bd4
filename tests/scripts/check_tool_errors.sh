#!/usr/bin/env bash
# dvd-image's error classes: each failure is one line on standard error and
# exits with its own status (2 usage, 3 image, 4 path, 1 other).
source "$(dirname "$0")/tool_common.sh"

plain=$images/tool-plain.iso
udf=$images/tool-udf.iso
head -c 300000 /dev/urandom >"$work/random.bin"
: >"$work/empty.iso"
# A UDF volume with no file system beside it, cut before its first anchor:
# found, not read.
head -c 1048576 /dev/zero >"$work/udf.img"
mkudffs --media-type=dvd "$work/udf.img" >/dev/null 2>&1
head -c 300000 "$work/udf.img" >"$work/udf-cut.img"
mkdir "$work/folder"
# The boot catalog's default entry (El Torito 2.2) sent past the image's end.
cp "$plain" "$work/boot-far.iso"
py - "$work/boot-far.iso" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
record = next(s for s in range(16, 32) if data[s * 2048:s * 2048 + 6] == b"\0CD001")
catalog = struct.unpack_from("<I", data, record * 2048 + 0x47)[0]
struct.pack_into("<I", data, catalog * 2048 + 32 + 8, 0x7FFFFFF0)
open(sys.argv[1], "wb").write(data)
PY

# status | what standard error says | arguments (split on spaces)
cases="
2|no command given|
2|unknown command 'list'|list $plain
2|unknown option --bogus|ls $plain --bogus
2|option -C needs a value|extract $plain -C
2|option --json takes no value|info $plain --json=yes
2|missing operand|cat $plain
2|too many operands|info $plain DOCS
2|--fs takes auto, udf, rockridge, joliet or iso9660|ls $plain --fs=hfs
2|-0 goes with --paths|tree $plain -0
2|--force and --skip-existing exclude each other|extract $plain -f --skip-existing -C $work/x
2|unknown option -q|ls -lq $plain
3|cannot open image '$work/missing.iso'|info $work/missing.iso
3|is a directory|ls $work/folder
3|not a UDF or ISO 9660 disc image|tree $work/random.bin
3|not a UDF or ISO 9660 disc image|cat $work/empty.iso README.TXT
3|cannot read image '$work/udf-cut.img': UDF: |ls $work/udf-cut.img
4|no such file or directory in the image: '/NOPE'|ls $plain NOPE
4|no such file or directory in the image: '/DOCS/NOPE.TXT'|cat $plain /DOCS/NOPE.TXT
4|no such file or directory in the image: '/DOCS/NOPE'|extract $plain DOCS/NOPE -C $work/x
4|not a directory in the image: '/README.TXT'|tree $plain README.TXT/X
4|is a directory: '/DOCS'|cat $plain DOCS
4|is a directory: '/'|cat $udf /
4|is a directory: '/DOCS'|cat $plain DOCS/DEEP/..
4|not a directory in the image: '/README.TXT'|cat $plain README.TXT/
4|not a directory in the image: '/README.TXT'|ls $plain /README.TXT/
4|no such file or directory in the image: '/NOPE'|sum $plain NOPE
4|no boot entry '7'|boot $plain --entry 7 -o $work/boot.img
3|holds no Rock Ridge tree|ls $images/tool-joliet.iso --fs rockridge
1|not bootable|boot $images/tool-joliet.iso -o $work/boot.img
1|UDF serves this image|boot $udf -o $work/boot.img --as-host
1|its load block 2147483632 lies beyond the end of the image|boot $work/boot-far.iso -o $work/boot.img
"
while IFS='|' read -r status message words; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086
  run "$status" $words || continue
  grep -qF -- "$message" "$work/err" || fail "dvd-image $words: stderr lacks \"$message\": $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "dvd-image $words: not one line on stderr: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "dvd-image $words: wrote to stdout on failure"
done <<<"$cases"
[ ! -e "$work/x" ] || fail "a failed extract made its directory"
[ ! -e "$work/boot.img" ] || fail "a failed boot made its file"

# A reader that goes away ends the output quietly: no message, and no
# failure status beyond the broken pipe's own signal.
for words in "cat $udf DATA/LARGE.BIN" "tree --paths $udf"; do
  # shellcheck disable=SC2086
  { tool $words 2>"$work/err"; echo $? >"$work/status"; } | head -c 1 >/dev/null || true
  case $(cat "$work/status") in 0 | 141) ;; *) fail "dvd-image $words | head exited with $(cat "$work/status")" ;; esac
  [ ! -s "$work/err" ] || fail "dvd-image $words | head said: $(cat "$work/err")"
done

# Help for the tool and for each command goes to stdout with status 0.
run 0 --help && for command in info ls tree cat sum extract boot; do
  grep -q "^  $command " "$work/out" || fail "--help does not list $command"
done
for command in info ls tree cat sum extract boot; do
  run 0 "$command" --help && grep -q "^Usage: dvd-image $command " "$work/out" ||
    fail "$command --help: $(cat "$work/out")"
done
run 0 help extract && grep -q -- "--force" "$work/out" || fail "help extract does not explain --force"
run 0 --version && grep -Eq '^dvd-image [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "--version: $(cat "$work/out")"
finish
