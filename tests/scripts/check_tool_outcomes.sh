#!/usr/bin/env bash
# What extract leaves behind when things go wrong or are already there: a
# full disk stops it with one message, an interruption leaves no partial
# file under a real name, a read-only target says so, existing files are
# summed up or kept quietly; and on a Rock Ridge image it leaves what
# bsdtar leaves: the same tree, bytes, link targets, modes and times.
source "$(dirname "$0")/tool_common.sh"

src=$images/tool-src
plain=$images/tool-plain.iso

# No file of a real name may differ from its source, and no temporary may
# be left: what an interrupted or failed run leaves is a subset.
check_leftovers() {
  local out=$1 from=$2 what=$3
  [ -z "$(find "$out" -name '.dvd-image-*')" ] || fail "$what left temporaries: $(find "$out" -name '.dvd-image-*')"
  while IFS= read -r -d '' file; do
    cmp -s "$file" "$from/${file#"$out"/}" || fail "$what left a partial file under its real name: ${file#"$out"/}"
  done < <(find "$out" -type f -print0)
}

# A small tmpfs of our own, where one can be mounted (root, or a mount
# namespace); $1 is the mount point, $2 its options.
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "$2" tmpfs "$1" 2>/dev/null
}
if [ "$system" != Windows ] && mount_tmpfs "$work/small" size=1m; then
  run 1 extract "$plain" -C "$work/small/out"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "stopped at '/.*': .*No space left on device" "$work/err" ||
    fail "a full disk: $(head -c 2000 "$work/err")"
  check_leftovers "$work/small/out" "$src" "a full disk"
  umount "$work/small"

  mount_tmpfs "$work/readonly" ro,size=1m
  run 1 extract "$plain" -C "$work/readonly"
  [ "$(cat "$work/err")" = "dvd-image: '$work/readonly': cannot write into the directory: Read-only file system" ] ||
    fail "a read-only target: $(cat "$work/err")"
  umount "$work/readonly"
else
  echo "SKIPPED: the full-disk and read-only cases need a tmpfs of their own (root or a mount namespace)"
fi

# A target the process may not write (mode 0555): one message, not one per
# entry. Root writes anywhere, so there the tool runs as nobody.
if [ "$system" != Windows ]; then
  as=()
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null && as=(setpriv --reuid=nobody --regid=nogroup --clear-groups) || as=(skip)
  fi
  if [ "${as[0]:-}" != skip ]; then
    shut=$(mktemp -d)
    cp "$plain" "$shut/image.iso"
    mkdir "$shut/target"
    chmod 755 "$shut" && chmod 644 "$shut/image.iso" && chmod 555 "$shut/target"
    status=0
    "${as[@]}" "$tool_exe" extract "$shut/image.iso" -C "$shut/target" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] && [ "$(cat "$work/err")" = "dvd-image: '$shut/target': cannot write into the directory: Permission denied" ] ||
      fail "a target the process may not write: status $status, $(head -c 600 "$work/err")"
    rm -rf "$shut"
  else
    echo "SKIPPED: a target the process may not write needs setpriv when run as root"
  fi
fi

# Interrupted mid-file: the large file is being written two directories
# down when SIGINT comes, and other writers are among many small files.
if [ "$system" != Windows ]; then
  big=$work/big
  mkdir -p "$big/src/DEEP/ER"
  head -c 200000000 /dev/urandom >"$big/src/DEEP/ER/BIG.BIN"
  printf 'small\n' >"$big/src/SMALL.TXT"
  py -c '
import os, sys
for d in range(20):
    os.makedirs("%s/MANY/D%d" % (sys.argv[1], d))
    for f in range(200):
        open("%s/MANY/D%d/F%d.TXT" % (sys.argv[1], d, f), "w").write("%0300d\n" % f)
' "$big/src"
  genisoimage -quiet -o "$big/big.iso" "$big/src" 2>/dev/null
  py - "$tool_exe" "$big/big.iso" "$big/out" <<'PY' || fail "the interrupted run did not end by SIGINT"
import os, signal, subprocess, sys, time
tool, image, out = sys.argv[1:]
p = subprocess.Popen([tool, "extract", image, "-C", out])
deadline = time.time() + 30
def started(folder, test):
    return os.path.isdir(folder) and any(test(n) for n in os.listdir(folder))
while time.time() < deadline and p.poll() is None:
    if started(os.path.join(out, "DEEP", "ER"), lambda n: n.startswith(".dvd-image-")) and \
            started(os.path.join(out, "MANY"), lambda n: True):
        break
    time.sleep(0.001)
p.send_signal(signal.SIGINT)
sys.exit(0 if p.wait() == -signal.SIGINT else 1)
PY
  check_leftovers "$big/out" "$big/src" "an interrupted run"
  [ ! -e "$big/out/DEEP/ER/BIG.BIN" ] || fail "the interrupted file stands under its name"
  rm -rf "$big"
fi

# Interrupted among links: each is made under a temporary name and renamed,
# and the temporary goes too.
if [ "$system" != Windows ]; then
  links=$work/links
  py -c '
import os, sys
for d in range(20):
    os.makedirs("%s/L%d" % (sys.argv[1], d))
    for f in range(1000):
        os.symlink("../target%d" % f, "%s/L%d/S%d" % (sys.argv[1], d, f))
' "$links/src"
  genisoimage -quiet -R -o "$links/links.iso" "$links/src" 2>/dev/null
  py - "$tool_exe" "$links/links.iso" "$links/out" <<'PY' || fail "the run interrupted among links did not end by SIGINT"
import os, signal, subprocess, sys, time
tool, image, out = sys.argv[1:]
p = subprocess.Popen([tool, "extract", image, "-C", out])
deadline = time.time() + 30
first = os.path.join(out, "L0")
while time.time() < deadline and p.poll() is None:
    if os.path.isdir(first) and len(os.listdir(first)) > 50:
        break
    time.sleep(0.0005)
p.send_signal(signal.SIGINT)
sys.exit(0 if p.wait() == -signal.SIGINT else 1)
PY
  [ -z "$(find "$links/out" -name '.dvd-image-*')" ] ||
    fail "an interruption among links left temporaries: $(find "$links/out" -name '.dvd-image-*' | head -3)"
  rm -rf "$links"
fi

# An image cut short inside its last file: the files before it, small ones
# read side by side in one go and large ones sent by the system, come out
# whole; the cut one is said, never stands under its name, and is kept as
# NAME.partial as far as it was read only when asked. The image is said
# to be truncated first, in a line of its own.
for size in 3000 300000; do
  cut=$work/cut-$size
  mkdir -p "$cut/src"
  for f in A B C D E F; do
    py -c 'import sys; sys.stdout.write((sys.argv[1] * 7 + "\n") * (int(sys.argv[2]) // 8))' $f "$size" >"$cut/src/$f.TXT"
  done
  genisoimage -quiet -o "$cut/cut.iso" "$cut/src" 2>/dev/null
  # F.TXT's extent from its directory record (ECMA-119 9.1.3), 1000 bytes in.
  py - "$cut/cut.iso" <<'PY'
import os, struct, sys
data = open(sys.argv[1], "rb").read()
record = data.index(b"F.TXT;1") - 33
os.truncate(sys.argv[1], struct.unpack_from("<I", data, record + 2)[0] * 2048 + 1000)
PY
  said="dvd-image: cut short: read 1000 of the $size bytes of '/F.TXT': the file's data lie beyond the end of the image"
  run 1 extract "$cut/cut.iso" -C "$cut/out"
  grep -q "^dvd-image: image '$cut/cut.iso' is truncated: it holds [0-9]* of the [0-9]* bytes its ISO 9660 volume claims$" "$work/err" &&
    [ "$(grep -v ' is truncated: ' "$work/err")" = "$said; not written" ] ||
    fail "an image cut inside its last file of $size bytes: $(cat "$work/err")"
  for f in A B C D E; do cmp -s "$cut/out/$f.TXT" "$cut/src/$f.TXT" || fail "an image cut short: $f.TXT of $size bytes differs"; done
  [ ! -e "$cut/out/F.TXT" ] && [ ! -e "$cut/out/F.TXT.partial" ] && [ -z "$(find "$cut/out" -name '.dvd-image-*')" ] ||
    fail "an image cut short: the cut file of $size bytes was left: $(ls -A "$cut/out")"
  run 1 extract "$cut/cut.iso" F.TXT -C "$cut/kept" --keep-partial
  [ "$(grep -v ' is truncated: ' "$work/err")" = "$said; what there is kept as 'F.TXT.partial'" ] && [ ! -e "$cut/kept/F.TXT" ] &&
    cmp -s "$cut/kept/F.TXT.partial" <(head -c 1000 "$cut/src/F.TXT") ||
    fail "an image cut short, --keep-partial, $size bytes: $(cat "$work/err"); $(ls -A "$cut/kept")"
done
# Two names of one file cut short: no link to a file that is not there,
# each name said.
mkdir -p "$work/cut-links/src"
head -c 100000 /dev/urandom >"$work/cut-links/src/a.bin"
ln "$work/cut-links/src/a.bin" "$work/cut-links/src/b.bin"
genisoimage -quiet -R -o "$work/cut-links/links.iso" "$work/cut-links/src" 2>/dev/null
py - "$work/cut-links/links.iso" <<'PY'
import os, struct, sys
data = open(sys.argv[1], "rb").read()
record = data.index(b"A.BIN;1") - 33
os.truncate(sys.argv[1], struct.unpack_from("<I", data, record + 2)[0] * 2048 + 1000)
PY
run 1 extract "$work/cut-links/links.iso" -C "$work/cut-links/out" &&
  [ "$(grep -v ' is truncated: ' "$work/err")" = "dvd-image: cut short: read 1000 of the 100000 bytes of '/a.bin': the file's data lie beyond the end of the image; not written
dvd-image: cut short: read 1000 of the 100000 bytes of '/b.bin': the file's data lie beyond the end of the image; not written" ] &&
  [ -z "$(ls -A "$work/cut-links/out")" ] ||
  fail "hard links cut short: $(cat "$work/err"); $(ls -A "$work/cut-links/out")"

# Existing files: one summary line, or nothing with --skip-existing; a
# directory where a file goes is said as such, --force or not.
mkdir -p "$work/there/DOCS/NOTES.TXT"
printf 'mine\n' >"$work/there/README.TXT"
for force in "" --force --skip-existing; do
  # flags | status | standard error
  case $force in
    "") status=1 want="dvd-image: not extracted: '/DOCS/NOTES.TXT': a directory stands where a file goes
dvd-image: 1 file exists already and was kept (--force replaces them, --skip-existing keeps them without this message)" ;;
    --force) status=1 want="dvd-image: not extracted: '/DOCS/NOTES.TXT': a directory stands where a file goes" ;;
    --skip-existing) status=1 want="dvd-image: not extracted: '/DOCS/NOTES.TXT': a directory stands where a file goes" ;;
  esac
  printf 'mine\n' >"$work/there/README.TXT"
  # shellcheck disable=SC2086
  run $status extract "$plain" -C "$work/there" $force
  [ "$(cat "$work/err")" = "$want" ] || fail "extract $force over existing files:"$'\n'"$(cat "$work/err")"
  case $force in
    --force) cmp -s "$work/there/README.TXT" "$src/README.TXT" || fail "--force kept README.TXT" ;;
    *) [ "$(cat "$work/there/README.TXT")" = mine ] || fail "extract $force replaced README.TXT" ;;
  esac
done
run 0 extract "$plain" DATA -C "$work/there" --skip-existing && [ ! -s "$work/err" ] ||
  fail "--skip-existing over a complete tree: $(cat "$work/err")"

# Hard links: entries sharing their data become one file, also through the
# plain ISO 9660 tree (xorriso records them as one extent); UDF images from
# genisoimage record none.
run 0 extract --fs iso9660 "$images/tool-rr.iso" -C "$work/hard"
[ "$(stat -c %i "$work/hard/HARDLINK.TXT")" = "$(stat -c %i "$work/hard/DOCS/ORIGINAL.TXT")" ] &&
  [ "$(stat -c %h "$work/hard/README.TXT")" = 1 ] && cmp -s "$work/hard/HARDLINK.TXT" "$images/tool-rr/hardlink.txt" ||
  fail "hard links through the ISO 9660 tree: $(ls -li "$work/hard" "$work/hard/DOCS")"

# Two Rock Ridge files that share an extent with link count 2 but are 5,000
# and 9,000 bytes long: each is written on its own, as cat reads it, and
# the disagreement is said.
lying=$work/lying
mkdir -p "$lying/src"
head -c 5000 /dev/zero | tr '\0' a >"$lying/src/a.txt"
head -c 9000 /dev/zero | tr '\0' b >"$lying/src/b.txt"
genisoimage -quiet -R -o "$lying/lying.iso" "$lying/src" 2>/dev/null
# b's record (ECMA-119 9.1.3) given a's extent; both PX link counts (RRIP
# 4.1.1) set to 2.
py - "$lying/lying.iso" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
def record(name):
    at = data.index(name) - 33
    return at, data[at]
a, _ = record(b"A.TXT;1")
b, b_length = record(b"B.TXT;1")
data[b + 2:b + 10] = data[a + 2:a + 10]
for at in (a, b):
    px = data.index(b"PX", at + 33)
    struct.pack_into("<I", data, px + 12, 2)
    struct.pack_into(">I", data, px + 16, 2)
open(path, "wb").write(data)
PY
run 0 extract "$lying/lying.iso" -C "$lying/out" &&
  grep -qx "dvd-image: note: /b.txt is recorded as a hard link of /a.txt (link count 2), but their data differ (9000 and 5000 bytes); written as a file of its own" "$work/err" &&
  [ "$(stat -c %h "$lying/out/a.txt")" = 1 ] && [ "$(stat -c %s "$lying/out/b.txt")" = 9000 ] &&
  cmp -s "$lying/out/a.txt" "$lying/src/a.txt" && tool cat "$lying/lying.iso" b.txt | cmp -s - "$lying/out/b.txt" ||
  fail "files recorded as links whose data differ: $(cat "$work/err"); $(ls -li "$lying/out")"

# Rock Ridge: the same result as bsdtar's.
rr=$images/tool-rr.iso
if [ "$system" != Windows ]; then
  mkdir -p "$work/rr-tar" "$work/rr-tool"
  (cd "$work/rr-tar" && bsdtar xpf "$rr")
  # extract never restores setuid, setgid or sticky bits.
  find "$work/rr-tar" ! -type l -exec chmod u-s,g-s,o-t {} +
  run 0 extract "$rr" -C "$work/rr-tool"
  diff -r --no-dereference "$work/rr-tar" "$work/rr-tool" >&2 || fail "extract of the Rock Ridge image differs from bsdtar's"
  facts() { (cd "$1" && find . -mindepth 1 ! -type d -printf '%P %y %m %T@ %l\n' | LC_ALL=C sort); }
  [ "$(facts "$work/rr-tar")" = "$(facts "$work/rr-tool")" ] ||
    fail "kinds, modes, times or link targets differ from bsdtar's:"$'\n'"$(diff <(facts "$work/rr-tar") <(facts "$work/rr-tool"))"
  [ "$(stat -c %i "$work/rr-tool/hardlink.txt")" = "$(stat -c %i "$work/rr-tool/docs/original.txt")" ] ||
    fail "the hard link was not made"
  run 0 extract "$rr" -C "$work/rr-nolinks" --no-links && [ -z "$(find "$work/rr-nolinks" -type l)" ] ||
    fail "--no-links made links"
fi
finish
