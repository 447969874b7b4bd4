#!/usr/bin/env bash
# UDF images of every revision and medium: mkudffs at each --udfrev and
# --media-type it accepts (empty file systems: the root alone), files put
# into images by udfclient (a user-space UDF writer, driven on its command
# line), and pycdlib's UDF 2.60 bridges holding files, a directory and a
# symbolic link. Each image with files gets a listing of its tree.
set -euo pipefail
out=$1
dir=$out/udf-revisions
rm -rf "$dir"
mkdir -p "$dir/mkudffs"

for rev in 1.01 1.02 1.50 2.00 2.01 2.50 2.60; do
  for media in hd dvd dvdram dvdrw dvdr worm mo cdrw cdr cd bdr; do
    # Combinations mkudffs does not write (a revision too old or too new
    # for the medium) are left out.
    mkudffs --media-type="$media" --udfrev="$rev" --label="MK $rev $media" --new-file \
      "$dir/mkudffs/$rev-$media.img" 1600 > /dev/null 2>&1 || rm -f "$dir/mkudffs/$rev-$media.img"
  done
done

# udfclient: files put by its shell into file systems its newfs_udf made
# (UDF 2.01, at 2048- and 512-byte sectors). It writes no 2.50 image: it
# reads metadata partitions only, and mkudffs images make it crash.
src=$dir/udfclient-src
mkdir -p "$src/sub"
printf 'written by udfclient\n' > "$src/hello.txt"
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) % 256 for i in range(70000)))' > "$src/sub/data.bin"
printf 'deep\n' > "$src/sub/deep.txt"
for sizes in 2048:8000 512:16000; do
  blocksize=${sizes%:*}
  image=$dir/udfclient-2.01-$blocksize.img
  newfs_udf -b "$blocksize" -s "${sizes#*:}" -L UDFCLIENT "$image" > /dev/null 2>&1
  # The file set is reached by the name the root listing gives it.
  fileset=$(printf 'ls\nquit\n' | udfclient -b "$blocksize" "$image" 2>/dev/null |
    sed -n 's/^d[rwx-]* *[-0-9]* *[-0-9]* *[0-9]*  \(.*:fileset\)$/\1/p' | head -n 1)
  [ -n "$fileset" ] || { echo "udfclient lists no file set in $image" >&2; exit 1; }
  (cd "$src" && printf 'cd "%s"\nput hello.txt\nmkdir sub\ncd sub\nlcd sub\nput data.bin\nput deep.txt\nquit\n' \
    "$fileset" | timeout 60 udfclient -b "$blocksize" -W "$image" > /dev/null 2>&1)
done

# pycdlib's UDF 2.60 bridge, with the same files and a symbolic link.
/usr/bin/python3 - "$dir/pycdlib-2.60.iso" "$src" <<'PY'
import io, os, sys
import pycdlib
path, src = sys.argv[1], sys.argv[2]
iso = pycdlib.PyCdlib()
iso.new(udf='2.60', joliet=3, vol_ident='PYBRIDGE')
def add(local, iso9660, udf):
    data = open(os.path.join(src, local), 'rb').read()
    iso.add_fp(io.BytesIO(data), len(data), iso9660, udf_path=udf, joliet_path=udf)
add('hello.txt', '/HELLO.TXT;1', '/hello.txt')
iso.add_directory('/SUB', udf_path='/sub', joliet_path='/sub')
add('sub/data.bin', '/SUB/DATA.BIN;1', '/sub/data.bin')
add('sub/deep.txt', '/SUB/DEEP.TXT;1', '/sub/deep.txt')
iso.add_symlink(udf_symlink_path='/link', udf_target='sub/deep.txt')
iso.write(path)
iso.close()
PY
