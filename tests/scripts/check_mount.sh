#!/usr/bin/env bash
# dvd-image mount, really mounted: images made by xorriso and genisoimage
# are compared through the mount with the trees they were made from (bytes,
# kinds, modes, owners, times, link targets, hard links), read by eight
# threads at once, and unmounted by umount and by SIGTERM; bad command lines
# and crafted hostile images fail or mount quickly and never hang.
source "$(dirname "$0")/tool_common.sh"

if [ "$system" != Linux ]; then
  echo "SKIPPED: dvd-image mount exists on Linux only ($system)"
  exit 0
fi
if [ ! -c /dev/fuse ]; then
  echo "SKIPPED: /dev/fuse is absent, nothing can be mounted here"
  exit 0
fi
if ! tool mount --help >/dev/null 2>&1; then
  echo "SKIPPED: this dvd-image has no mount command (built without libfuse 3)"
  exit 0
fi

# Whatever a failed check leaves mounted is unmounted before $work goes.
cleanup() {
  local dir
  for dir in "$work"/mnt*; do
    if mountpoint -q "$dir" 2>/dev/null; then fusermount3 -u -z "$dir" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

fill() {
  py -c 'import random, sys; open(sys.argv[1], "wb").write(random.Random(int(sys.argv[3])).randbytes(int(sys.argv[2])))' \
    "$1" "$2" "$3"
}

# server_pid DIR: the process serving DIR (its command line names DIR).
server_pid() {
  py - "$1" <<'PY'
import os, sys
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        argv = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")
    except OSError:
        continue
    if b"mount" in argv and os.fsencode(sys.argv[1]) in argv:
        print(pid)
        break
PY
}

# ended PID: true once PID has exited (a zombie not yet reaped has too).
ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]
}

# wait_ended PID WHAT: fails unless PID ends within five seconds.
wait_ended() {
  local i
  for i in $(seq 50); do
    ended "$1" && return 0
    sleep 0.1
  done
  fail "$2: the server (pid $1) is still running"
}

# mount_at IMAGE DIR [ARGS...]: mounts and fails unless DIR is a mount point.
mount_at() {
  local image=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  run 0 mount "$image" "$dir" "$@" || return 1
  mountpoint -q "$dir" || { fail "mount $image $*: $dir is not a mount point"; return 1; }
}

# unmount DIR: umount, then DIR is no mount point and its server has ended.
unmount() {
  local pid
  pid=$(server_pid "$1")
  [ -n "$pid" ] || fail "no server process found for $1"
  run 0 umount "$1" || return 1
  if mountpoint -q "$1"; then fail "umount $1: still mounted"; fi
  [ -z "$pid" ] || wait_ended "$pid" "umount $1"
}

# compare_stat SOURCE MOUNT [udf]: kind, permissions, owner, size, whole
# seconds of the modification time and link target of every entry; entries
# that are hard links of one file in SOURCE share one inode in MOUNT. With
# "udf" permissions and owners are left out (the mastering tool records its
# own).
compare_stat() {
  py - "$@" <<'PY' || fail "stat of $2 differs from $1"
import os, stat, sys
src, mnt = sys.argv[1], sys.argv[2]
udf = len(sys.argv) > 3
bad = []
links = {}
for folder, dirs, files in os.walk(src):
    for name in [""] + dirs + files if folder == src else dirs + files:
        path = os.path.join(folder, name) if name else folder
        rel = os.path.relpath(path, src)
        a = os.lstat(path)
        try:
            b = os.lstat(os.path.join(mnt, rel))
        except OSError as error:
            bad.append("%s: %s" % (rel, error))
            continue
        want = [stat.S_IFMT(a.st_mode), int(a.st_mtime)]
        got = [stat.S_IFMT(b.st_mode), int(b.st_mtime)]
        if not udf:
            want += [stat.S_IMODE(a.st_mode), a.st_uid, a.st_gid]
            got += [stat.S_IMODE(b.st_mode), b.st_uid, b.st_gid]
        if stat.S_ISREG(a.st_mode) or stat.S_ISLNK(a.st_mode):
            want.append(a.st_size)
            got.append(b.st_size)
        if stat.S_ISLNK(a.st_mode):
            want.append(os.readlink(path))
            got.append(os.readlink(os.path.join(mnt, rel)))
        if stat.S_ISCHR(a.st_mode) or stat.S_ISBLK(a.st_mode):
            want.append(a.st_rdev)
            got.append(b.st_rdev)
        if stat.S_ISREG(a.st_mode) and not udf:
            want.append(a.st_nlink)
            got.append(b.st_nlink)
            links.setdefault(a.st_ino, set()).add(b.st_ino)
        if want != got:
            bad.append("%s: source %s, mounted %s" % (rel, want, got))
bad += ["hard links of one file mounted as inodes %s" % sorted(i) for i in links.values() if len(i) > 1]
for line in bad[:20]:
    print("  " + line, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
}

# --- A Rock Ridge image by xorriso's defaults: links, modes, owners, specials,
# a zisofs file.
src=$work/src
mkdir -p "$src/docs/deep/l2/l3/l4/l5/l6/l7/l8/l9" "$src/private" "$src/special" "$src/empty dir"
printf 'hello\n' >"$src/hello.txt"
: >"$src/empty"
fill "$src/docs/random.bin" 100000 1
fill "$src/big.bin" 50331651 2
printf 'nine levels\n' >"$src/docs/deep/l2/l3/l4/l5/l6/l7/l8/l9/leaf.txt"
py -c 'import sys; open(sys.argv[1], "w").write("a line that zisofs packs well\n" * 100000)' "$src/docs/packed.txt"
printf 'Accents.\n' >"$src/Café crème, with comma.txt"
printf '#!/bin/sh\n' >"$src/script.sh"
printf 'secret\n' >"$src/private/key"
ln -s hello.txt "$src/link-relative"
ln -s /etc/hostname "$src/link-absolute"
ln -s ../hello.txt "$src/docs/link-up"
ln -s does/not/exist "$src/link-dangling"
ln "$src/hello.txt" "$src/docs/hard-hello"
mkfifo "$src/special/fifo"
chmod 0755 "$src/script.sh"
chmod 0600 "$src/private/key"
chmod 0700 "$src/private"
chmod 0640 "$src/docs/random.bin"
if [ "$(id -u)" = 0 ]; then
  mknod "$src/special/null" c 1 3
  mknod "$src/special/loop9" b 7 9
  chown 1234:5678 "$src/docs/random.bin"
fi
touch -h -d '2001-02-03 04:05:06 UTC' "$src/link-relative"
touch -d '1999-12-31 23:59:59 UTC' "$src/hello.txt"
touch -d '2038-01-19 03:14:08 UTC' "$src/empty"
find "$src" -depth -type d -exec touch -d '2020-06-07 08:09:10 UTC' {} +

rr=$work/rr.iso
xorriso -outdev "$rr" -hardlinks on -map "$src" / -zisofs level=6 -set_filter --zisofs /docs/packed.txt -- \
  >/dev/null 2>"$work/xorriso.log" ||
  { fail "xorriso: $(tail -n 3 "$work/xorriso.log")"; finish; }

mnt=$work/mnt-rr
if mount_at "$rr" "$mnt"; then
  diff -r --no-dereference -x special "$src" "$mnt" >"$work/diff" 2>&1 || fail "diff -r of $rr: $(head -c 800 "$work/diff")"
  compare_stat "$src" "$mnt"
  [ "$(stat -f -c %b "$mnt")" = $((($(stat -c %s "$rr") + 2047) / 2048)) ] ||
    fail "statfs of $mnt: $(stat -f -c %b "$mnt") blocks of 2048 for an image of $(stat -c %s "$rr") bytes"
  # Eight threads at random offsets of one large file.
  py - "$src/big.bin" "$mnt/big.bin" <<'PY' || fail "threaded random reads of big.bin differ"
import os, random, sys, threading
want = open(sys.argv[1], "rb").read()
fd = os.open(sys.argv[2], os.O_RDONLY)
errors = []
def reader(seed):
    rng = random.Random(seed)
    for _ in range(150):
        offset = rng.randrange(len(want) + 4096)
        count = rng.choice([1, 511, 4096, 65537, 1 << 20, 3 << 20])
        got = os.pread(fd, count, offset)
        if got != want[offset:offset + count]:
            errors.append("%d bytes at %d" % (count, offset))
threads = [threading.Thread(target=reader, args=(n,)) for n in range(8)]
for t in threads: t.start()
for t in threads: t.join()
for e in errors[:5]: print("  wrong: " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
PY
  unmount "$mnt"
fi

# The plain ISO 9660 tree of the same image: upper-case names, same bytes.
if mount_at "$rr" "$mnt" --fs iso9660; then
  [ "$(cat "$mnt/HELLO.TXT" 2>&1)" = hello ] || fail "--fs iso9660: HELLO.TXT reads $(head -c 100 "$mnt/HELLO.TXT" 2>&1)"
  cmp -s "$src/big.bin" "$mnt/BIG.BIN" || fail "--fs iso9660: BIG.BIN differs"
  unmount "$mnt"
fi

# SIGTERM ends the server, and the mount with it, also while a large file
# is being read (what the server reads ahead must not hold it up).
if mount_at "$rr" "$mnt" -o default_permissions; then
  pid=$(server_pid "$mnt")
  if [ -n "$pid" ]; then
    py -c 'import sys, time
f = open(sys.argv[1], "rb")
f.read(12 << 20)
open(sys.argv[2], "w").close()
while f.read(1 << 20): time.sleep(0.01)' "$mnt/big.bin" "$work/reading" 2>/dev/null &
    reader=$!
    for i in $(seq 50); do
      [ -e "$work/reading" ] && break
      sleep 0.1
    done
    [ -e "$work/reading" ] || fail "SIGTERM: the reader of big.bin did not get 12 MiB within five seconds"
    kill -TERM "$pid"
    wait_ended "$pid" "SIGTERM during a read"
    wait "$reader" 2>/dev/null || true
    if mountpoint -q "$mnt"; then fail "SIGTERM: $mnt is still mounted"; fi
  else
    fail "no server process found for $mnt"
  fi
fi

# In the foreground the server's status and messages can be seen: after a
# walk and reads, SIGTERM ends it with status 0 and nothing said.
mkdir -p "$mnt"
"$tool_exe" mount -f "$rr" "$mnt" 2>"$work/foreground.err" &
server=$!
for i in $(seq 50); do
  mountpoint -q "$mnt" && break
  sleep 0.1
done
if mountpoint -q "$mnt"; then
  find "$mnt" -ls >/dev/null 2>&1 || fail "find -ls over the foreground mount failed"
  cmp -s "$src/big.bin" "$mnt/$(ls "$mnt" | grep -i '^big.bin$')" || fail "big.bin differs through the foreground mount"
else
  fail "mount -f: $mnt is not a mount point after five seconds"
fi
kill -TERM "$server"
status=0
wait "$server" || status=$?
[ "$status" = 0 ] || fail "mount -f ended with status $status after SIGTERM"
[ ! -s "$work/foreground.err" ] || fail "mount -f said: $(head -c 600 "$work/foreground.err")"
if mountpoint -q "$mnt"; then fail "mount -f: $mnt is still mounted after SIGTERM"; fi

# --- A UDF bridge (UDF, Rock Ridge, Joliet): every tree against the source.
plain=$work/plain
mkdir -p "$plain/Ünïcödé folder/Sub Folder" "$plain/empty folder"
printf 'Long name.\n' >"$plain/A long file name with spaces and more than thirty-one characters.txt"
printf 'Eszett.\n' >"$plain/Ünïcödé folder/straße.txt"
fill "$plain/Ünïcödé folder/Sub Folder/leaf.dat" 300000 3
fill "$plain/movie.vob" 9000000 4
touch -d '2011-11-11 11:11:11 UTC' "$plain/movie.vob"
find "$plain" -depth -type d -exec touch -d '2012-01-02 03:04:05 UTC' {} +
bridge=$work/bridge.iso
genisoimage -quiet -udf -R -J -joliet-long -o "$bridge" "$plain" 2>"$work/genisoimage.log" ||
  fail "genisoimage: $(tail -n 3 "$work/genisoimage.log")"
for tree in auto udf rockridge joliet; do
  dir=$work/mnt-$tree
  mount_at "$bridge" "$dir" --fs "$tree" || continue
  diff -r "$plain" "$dir" >"$work/diff" 2>&1 || fail "diff -r of $bridge --fs $tree: $(head -c 800 "$work/diff")"
  compare_stat "$plain" "$dir" udf
  unmount "$dir"
done

# --- Without root: through fusermount3, where /dev/fuse is open to users.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
  if as_nobody test -r /dev/fuse -a -w /dev/fuse; then
    user=$work/user
    mkdir -p "$user/mnt"
    cp "$bridge" "$user/bridge.iso"
    chown -R nobody "$user"
    chmod o+x "$work"
    if as_nobody "$tool_exe" mount "$user/bridge.iso" "$user/mnt" 2>"$work/err"; then
      as_nobody diff -r "$plain" "$user/mnt" >"$work/diff" 2>&1 || fail "unprivileged mount: $(head -c 300 "$work/diff")"
      as_nobody "$tool_exe" umount "$user/mnt" || fail "unprivileged umount failed"
    else
      fail "unprivileged mount failed: $(cat "$work/err")"
    fi
  else
    echo "SKIPPED: the unprivileged mount (/dev/fuse is not open to other users here)"
    # What FUSE refuses is still one line, with its own status.
    user=$work/user
    mkdir -p "$user/mnt"
    chown -R nobody "$user"
    chmod o+x "$work"
    status=0
    as_nobody "$tool_exe" mount "$bridge" "$user/mnt" 2>"$work/err" || status=$?
    [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q "FUSE could not mount" "$work/err" ||
      fail "a mount FUSE refuses: status $status, $(cat "$work/err")"
  fi
fi

# --- Refusals: one line, the status every command gives, nothing mounted.
head -c 300000 /dev/urandom >"$work/random.bin"
mkdir -p "$work/mnt-busy" "$work/mnt-free" "$work/folder"
: >"$work/mnt-busy/file"
: >"$work/not-a-dir"
# status | what standard error says | arguments (split on spaces)
cases="
2|needs an IMAGE and a DIR|mount $rr
2|unknown option --bogus|mount $rr $work/mnt-free --bogus
2|--fs takes auto, udf, rockridge, joliet or iso9660|mount $rr $work/mnt-free --fs hfs
2|option -o needs a value|mount $rr $work/mnt-free -o
2|FUSE did not accept the options bogus|mount $rr $work/mnt-free -o bogus
3|No such file or directory|mount $work/missing.iso $work/mnt-free
3|is a directory|mount $work/folder $work/mnt-free
3|not a UDF or ISO 9660 disc image|mount $work/random.bin $work/mnt-free
3|the image holds no Joliet tree|mount $rr $work/mnt-free --fs joliet
5|not an empty directory|mount $rr $work/mnt-busy
5|not a directory|mount $rr $work/not-a-dir
5|No such file or directory|mount $rr $work/mnt-missing
2|umount takes one DIR|umount
"
while IFS='|' read -r status message words; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086
  run "$status" $words || continue
  grep -qF -- "$message" "$work/err" || fail "dvd-image $words: stderr lacks \"$message\": $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "dvd-image $words: not one line on stderr: $(cat "$work/err")"
done <<<"$cases"
for dir in "$work/mnt-free" "$work/mnt-busy"; do
  if mountpoint -q "$dir"; then fail "a refused mount left $dir mounted"; fi
done
run 1 umount "$work/mnt-free" || true

# --- Hostile images: each mounts or is refused within a second, and a walk
# and a read of everything end (read errors allowed, hangs not).
hostile=$work/hostile
mkdir -p "$hostile/src/sub/deeper"
printf 'x%.0s' $(seq 5000) >"$hostile/src/sub/five.txt"
fill "$hostile/src/sub/deeper/data.bin" 400000 5
genisoimage -quiet -R -o "$hostile/base.iso" "$hostile/src"
genisoimage -quiet -udf -o "$hostile/base-udf.iso" "$hostile/src"
mkdir -p "$hostile/names"
for name in kept.txt slash.txt dots.txt; do printf '%s\n' "$name" >"$hostile/names/$name"; done
genisoimage -quiet -J -o "$hostile/names-base.iso" "$hostile/names"
py - "$hostile" <<'PY'
import os, random, struct, sys
out = sys.argv[1]
base = open(os.path.join(out, "base.iso"), "rb").read()

def records(image, extent, size):
    """(offset, record) of each directory record of the directory at extent."""
    found, pos, end = [], extent * 2048, extent * 2048 + size
    while pos < end:
        length = image[pos]
        if length == 0:
            pos = (pos // 2048 + 1) * 2048
            continue
        found.append((pos, image[pos:pos + length]))
        pos += length
    return found

def both(value):
    return struct.pack("<I", value) + struct.pack(">I", value)

root = base[32768 + 156:32768 + 156 + 34]
root_extent, root_size = struct.unpack_from("<I", root, 2)[0], struct.unpack_from("<I", root, 10)[0]
sub = [(pos, rec) for pos, rec in records(base, root_extent, root_size) if rec[32] > 1 and rec[33:33 + rec[32]] == b"SUB"]
sub_pos = sub[0][0]

def write(name, image):
    open(os.path.join(out, name + ".iso"), "wb").write(image)

image = bytearray(base)  # a directory that contains its own parent
image[sub_pos + 2:sub_pos + 10] = both(root_extent)
write("loop", image)
image = bytearray(base)  # a directory claiming 4 GiB
image[sub_pos + 10:sub_pos + 18] = both(0xFFFFF800)
write("huge-dir", image)
deeper = [rec for pos, rec in records(base, struct.unpack_from("<I", sub[0][1], 2)[0],
                                      struct.unpack_from("<I", sub[0][1], 10)[0]) if rec[33:33 + rec[32]] == b"DEEPER"][0]
data = [rec for pos, rec in records(base, struct.unpack_from("<I", deeper, 2)[0], struct.unpack_from("<I", deeper, 10)[0])
        if rec[33:33 + rec[32]].startswith(b"DATA.BIN")][0]
write("truncated", base[:struct.unpack_from("<I", data, 2)[0] * 2048 + 100000])  # data.bin runs past the end
# Joliet names no directory can hold: "sl/sh.txt" and "..".
image = bytearray(open(os.path.join(out, "names-base.iso"), "rb").read())
for sector in range(17, 32):
    at = sector * 2048
    if image[at] == 2 and image[at + 88:at + 91] in (b"%/@", b"%/C", b"%/E"):
        root = image[at + 156:at + 190]
        break
for pos, rec in records(image, struct.unpack_from("<I", root, 2)[0], struct.unpack_from("<I", root, 10)[0]):
    name = bytes(rec[33:33 + rec[32]]).decode("utf-16-be", "replace")
    if name.startswith("slash.txt"):
        image[pos + 33 + 4:pos + 33 + 6] = "/".encode("utf-16-be")
    elif name.startswith("dots.txt"):
        image[pos + 32] = 4
        image[pos + 33:pos + 37] = "..".encode("utf-16-be")
write("names", image)
for seed in range(12):  # random damage to the descriptors and directories
    rng = random.Random(seed)
    source = open(os.path.join(out, "base-udf.iso" if seed % 2 else "base.iso"), "rb").read()
    image = bytearray(source)
    for _ in range(60):
        image[rng.randrange(16 * 2048, min(len(image), 300 * 2048))] = rng.randrange(256)
    write("mutated-%d" % seed, image)
PY
# The servers run in the foreground here, so that a crash or a sanitizer's
# report shows in their status and messages.
mounted=0
refused=0
for image in "$hostile"/loop.iso "$hostile"/huge-dir.iso "$hostile"/truncated.iso "$hostile"/mutated-*.iso; do
  dir=$work/mnt-hostile
  mkdir -p "$dir"
  started=$(date +%s%N)
  "$tool_exe" mount -f "$image" "$dir" >"$work/out" 2>"$work/err" &
  server=$!
  while ! mountpoint -q "$dir" && kill -0 "$server" 2>/dev/null &&
    [ $(($(date +%s%N) - started)) -lt 1000000000 ]; do
    sleep 0.01
  done
  took=$((($(date +%s%N) - started) / 1000000))
  if ! mountpoint -q "$dir"; then
    status=0
    if kill -0 "$server" 2>/dev/null; then
      fail "mount $image neither mounted nor refused within $took ms"
      kill -KILL "$server" 2>/dev/null || true
    fi
    wait "$server" || status=$?
    case $status in
      3) refused=$((refused + 1)) ;;
      *) fail "mount $image exited with $status: $(head -c 300 "$work/err")" ;;
    esac
    continue
  fi
  [ "$took" -lt 1000 ] || fail "mount $image took $took ms"
  mounted=$((mounted + 1))
  status=0
  timeout 20 find "$dir" -ls >/dev/null 2>&1 || status=$?
  [ "$status" != 124 ] || fail "find -ls over $image did not end"
  status=0
  timeout 20 find "$dir" -type f -exec cat {} + >/dev/null 2>&1 || status=$?
  [ "$status" != 124 ] || fail "reading every file of $image did not end"
  run 0 umount "$dir" || true
  status=0
  wait "$server" || status=$?
  [ "$status" = 0 ] && [ ! -s "$work/err" ] ||
    fail "the server of $image ended with status $status: $(head -c 600 "$work/err")"
done
echo "hostile images: $mounted mounted, $refused refused"
[ "$mounted" -gt 0 ] || fail "no hostile image mounted, so none was walked"
# Names no directory can hold are left out; the rest lists and reads.
dir=$work/mnt-hostile
if mount_at "$hostile/names.iso" "$dir" --fs joliet; then
  listed=$(ls -a "$dir" 2>&1 | tr '\n' ' ') || true
  [ "$listed" = ". .. kept.txt " ] || fail "names.iso lists: $listed"
  [ "$(cat "$dir/kept.txt" 2>&1)" = kept.txt ] || fail "names.iso: kept.txt reads $(cat "$dir/kept.txt" 2>&1)"
  unmount "$dir"
fi
# A read past the image's end fails at once with EIO, the rest reads.
dir=$work/mnt-hostile
if mount_at "$hostile/truncated.iso" "$dir"; then
  cmp -s "$hostile/src/sub/five.txt" "$dir/sub/five.txt" || fail "truncated image: five.txt differs"
  status=0
  timeout 5 cat "$dir/sub/deeper/data.bin" >/dev/null 2>"$work/err" || status=$?
  [ "$status" = 1 ] && grep -q "Input/output error" "$work/err" ||
    fail "reading past the end of the truncated image: status $status, $(head -c 200 "$work/err")"
  unmount "$dir"
fi

finish
