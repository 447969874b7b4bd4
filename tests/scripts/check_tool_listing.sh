#!/usr/bin/env bash
# dvd-image info, ls and tree against the trees the test images were made
# from: --json parsed back and compared with the source and with the text
# listings, for UDF, ISO 9660 and Joliet images.
source "$(dirname "$0")/tool_common.sh"

# compare_json SOURCE_DIR JSON_FILE [HIDDEN_NAME]: the entries of a tree
# --json are the source tree's paths, kinds, sizes and dates.
compare_json() {
  py - "$@" <<'PY' || fail "tree --json of $2 differs from $1"
import datetime, json, os, sys
src, listing = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
hidden = set(sys.argv[3:])
def date(path):
    t = datetime.datetime.fromtimestamp(int(os.stat(path).st_mtime), datetime.timezone.utc)
    return t.strftime("%Y-%m-%dT%H:%M:%SZ")
want = {}
for folder, dirs, files in os.walk(src):
    for name in dirs + files:
        full = os.path.join(folder, name)
        rel = os.path.relpath(full, src).replace(os.sep, "/")
        kind = "directory" if os.path.isdir(full) else "file"
        want[rel] = (kind, os.path.getsize(full) if kind == "file" else None, date(full), rel in hidden)
got = {e["path"]: (e["type"], e.get("size"), e["date"], e["hidden"]) for e in listing["entries"]}
assert listing["path"] == "/", listing["path"]
assert all(e["name"] == e["path"].split("/")[-1] for e in listing["entries"])
for path in sorted(set(want) | set(got)):
    if want.get(path) != got.get(path):
        print("  %s: source %s, listed %s" % (path, want.get(path), got.get(path)), file=sys.stderr)
        sys.exit(1)
PY
}

# The text forms list the same entries as --json, in the same order.
compare_text_with_json() {
  local image=$1
  run 0 tree --json "$image" && cp "$work/out" "$work/tree.json"
  run 0 tree --paths "$image" && cp "$work/out" "$work/paths.txt"
  run 0 tree -l "$image" && cp "$work/out" "$work/tree.txt"
  py - "$work/tree.json" "$work/paths.txt" "$work/tree.txt" <<'PY' || fail "text listings of $image differ from --json"
import json, sys
entries = json.load(open(sys.argv[1], encoding="utf-8"))["entries"]
paths = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert paths == [e["path"] for e in entries], (paths, [e["path"] for e in entries])
lines = open(sys.argv[3], encoding="utf-8").read().splitlines()
assert lines[0] == "/", lines[0]
for line, e in zip(lines[1:], entries):
    # mode, link count in 4 columns, hidden flag, size in 12, date in 19, then the indented name
    kind, links, hidden, size, date, name = (line[0], line[10:14].strip(), line[15], line[17:29].strip(),
                                             line[30:49].strip(), line[50:])
    assert links == str(e.get("links", links)) and links.isdigit(), line
    depth = e["path"].count("/") + 1
    assert name == " " * (2 * depth) + e["name"] + ("/" if e["type"] == "directory" else ""), (line, e)
    assert (kind == "d") == (e["type"] == "directory"), line
    assert (hidden == "h") == e["hidden"], line
    assert size == ("-" if e["type"] == "directory" else str(e["size"])), line
    assert date.replace(" ", "T") + "Z" == e["date"], line
assert len(lines) == len(entries) + 1
PY
}

src=$images/tool-src
for image in tool-plain tool-joliet tool-udf; do
  hidden=()
  [ $image = tool-plain ] && hidden=(HIDDEN.TXT)
  run 0 tree --json "$images/$image.iso" && compare_json "$src" "$work/out" "${hidden[@]}"
  compare_text_with_json "$images/$image.iso"
done
for image in tool-names-joliet tool-names-udf; do
  run 0 tree --json "$images/$image.iso" && compare_json "$images/tool-names" "$work/out"
done
# Listings larger than the tool's output blocks arrive whole and in order.
run 0 tree --json "$images/tool-many.iso" && compare_json "$images/tool-many" "$work/out"
compare_text_with_json "$images/tool-many.iso"

# ls: one directory, by any spelling of its path; a file lists itself.
for path in DOCS /DOCS DOCS/ //DOCS/./; do
  run 0 ls "$images/tool-joliet.iso" "$path" && [ "$(cat "$work/out")" = "$(printf 'DEEP/\nNOTES.TXT')" ] ||
    fail "ls DOCS as $path: $(cat "$work/out")"
done
run 0 ls "$images/tool-plain.iso" && [ "$(tr '\n' ' ' <"$work/out")" = "BOOT/ DATA/ DOCS/ EMPTYDIR/ HIDDEN.TXT README.TXT " ] ||
  fail "ls of the root: $(cat "$work/out")"
for name in README.TXT 'README.TXT;1'; do
  run 0 ls -l "$images/tool-plain.iso" "$name" && grep -Eq '^-[-rwx]{9} +1 - +15 2021-03-04 05:06:07 README.TXT$' "$work/out" ||
    fail "ls -l $name: $(cat "$work/out")"
done
run 0 ls --json "$images/tool-udf.iso" DATA && py -c '
import json, sys
d = json.load(open(sys.argv[1]))
assert d["path"] == "/DATA", d
assert [(e["name"], e["size"]) for e in d["entries"]] == [("EMPTY.DAT", 0), ("LARGE.BIN", 9437185), ("RANDOM.BIN", 100000)], d
assert all("path" not in e for e in d["entries"])' "$work/out" || fail "ls --json DATA: $(cat "$work/out")"
run 0 tree "$images/tool-joliet.iso" DOCS/DEEP && [ "$(cat "$work/out")" = "$(printf '/DOCS/DEEP/\n  LEVEL3/\n    FILE.TXT')" ] ||
  fail "tree DOCS/DEEP: $(cat "$work/out")"

# info: the file system, as the exports alone tell it, and the counts.
info_case() {
  local image=$1 checks=$2
  run 0 info --json "$images/$image.iso" || return 0
  py -c "
import json, sys
i = json.load(open(sys.argv[1]))
$checks" "$work/out" || fail "info --json $image: $(cat "$work/out")"
}
counts='assert (i["directories"], i["files"], i["totalSize"]) == (6, 8, 9539292), i'
info_case tool-plain "$counts
assert i['fileSystem'] == 'iso9660' and i['label'] == 'TOOL_PLAIN', i
assert i['bootable'] is True and [b['size'] for b in i['boot']] == [2048], i
t = [t for t in i['trees'] if t['fileSystem'] == 'iso9660'][0]
assert t['served'] and t['label'] == 'TOOL_PLAIN' and t['applicationId'].startswith('GENISOIMAGE'), t
assert t['created'].endswith('Z'), t"
info_case tool-joliet "$counts
assert i['fileSystem'] == 'joliet' and i['label'] == 'Tool Joliet', i
assert i['bootable'] is False and i['boot'] == [], i"
info_case tool-udf "$counts
assert i['fileSystem'] == 'udf' and i['label'] == 'TOOL_UDF', i
t = [t for t in i['trees'] if t['fileSystem'] == 'udf'][0]
assert t['served'] and t['label'] == 'TOOL_UDF', t"
info_case tool-names-joliet "assert i['fileSystem'] == 'joliet' and (i['directories'], i['files']) == (2, 3), i"
if [ "$host_exports" = 1 ]; then
  run 0 info --as-host --json "$images/tool-udf.iso" && py -c '
import json, sys
i = json.load(open(sys.argv[1]))
assert i["fileSystem"] == "udf" and not i["bootable"] and "ISO 9660 only" in i["bootReason"], i' "$work/out" ||
    fail "info --as-host of a bridge: $(cat "$work/out")"
fi
run 0 info "$images/tool-joliet.iso" && grep -q '^File system: *Joliet (no UDF or Rock Ridge is served)$' "$work/out" ||
  fail "info: $(cat "$work/out")"
# A UDF entry marked deleted (ECMA-167 4/14.4.3): left out as a file system
# leaves it, shown marked with --deleted; the exports list it, as always.
cp "$images/tool-udf.iso" "$work/deleted.iso"
py - "$work/deleted.iso" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
def crc(b):
    c = 0
    for byte in b:
        c ^= byte << 8
        for _ in range(8):
            c = (c << 1) ^ 0x1021 if c & 0x8000 else c << 1
            c &= 0xFFFF
    return c
name = b"\x08HIDDEN.TXT"
at = data.index(name)
# The File Identifier Descriptor (tag 257) whose identifier this is.
fid = next(o for o in range(at - 38, at - 38 - 256, -1)
           if struct.unpack_from("<H", data, o)[0] == 257 and o + 38 + struct.unpack_from("<H", data, o + 36)[0] == at)
data[fid + 18] |= 0x04
length = struct.unpack_from("<H", data, fid + 10)[0]
struct.pack_into("<H", data, fid + 8, crc(data[fid + 16:fid + 16 + length]))
data[fid + 4] = sum(data[fid:fid + 4] + data[fid + 5:fid + 16]) & 0xFF
open(path, "wb").write(data)
PY
run 0 ls "$work/deleted.iso" && ! grep -q HIDDEN "$work/out" || fail "ls lists a deleted entry: $(cat "$work/out")"
run 0 ls --deleted "$work/deleted.iso" && grep -qx "HIDDEN.TXT  (deleted)" "$work/out" &&
  [ "$(grep -c deleted "$work/out")" = 1 ] || fail "ls --deleted: $(cat "$work/out")"
run 0 ls --deleted --json "$work/deleted.iso" && py -c '
import json, sys
e = {x["name"]: x for x in json.load(open(sys.argv[1]))["entries"]}
assert e["HIDDEN.TXT"]["deleted"] is True and "deleted" not in e["README.TXT"], e' "$work/out" ||
  fail "ls --deleted --json: $(cat "$work/out")"
if [ "$host_exports" = 1 ]; then
  run 0 ls --as-host "$work/deleted.iso" && grep -q "^HIDDEN.TXT$" "$work/out" ||
    fail "the exports no longer list a deleted entry: $(cat "$work/out")"
fi
finish
