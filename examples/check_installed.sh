#!/usr/bin/env bash
# Proves that a host project can use the library installed under PREFIX
# (cmake --install ... --prefix PREFIX): builds list_image and disc_tree
# through find_package(dvd_image) and through pkg-config, runs them on the
# sample disc, runs the installed dvd-image, and imports the installed
# Python package with Debian's python3. Fails loudly at the first fault.
#   bash examples/check_installed.sh PREFIX
set -euo pipefail
[ $# = 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
image=$here/../samples/sample.iso
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "check_installed: FAIL: $*" >&2
  exit 1
}

[ -f "$prefix/include/dvd_image.h" ] || fail "no include/dvd_image.h under $prefix"
pc=$(find "$prefix" -name dvd_image.pc -path '*/pkgconfig/*' | head -n 1)
[ -n "$pc" ] || fail "no dvd_image.pc under $prefix"
config=$(find "$prefix" -name dvd_imageConfig.cmake | head -n 1)
[ -n "$config" ] || fail "no dvd_imageConfig.cmake under $prefix"
[ -f "$prefix/include/dvd_disc.h" ] || fail "no include/dvd_disc.h under $prefix"
find "$prefix" -name dvd_disc.pc -path '*/pkgconfig/*' | grep -q . || fail "no dvd_disc.pc under $prefix"
[ -x "$prefix/bin/dvd-image" ] || fail "no bin/dvd-image under $prefix"
[ -f "$prefix/share/man/man1/dvd-image.1" ] || fail "no share/man/man1/dvd-image.1 under $prefix"
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man1/dvd-image.1" 2>/dev/null | grep -q 'dvd-image - browse' || fail "the man page does not render"
fi
bash -c "source '$prefix/share/bash-completion/completions/dvd-image' && complete -p dvd-image" >/dev/null ||
  fail "no bash completion for dvd-image under $prefix"

# The sample disc's entries as both examples list them.
entries='  README.txt (328 bytes)
  boot/
    boot.img (2048 bytes)
  data/
    discs.csv (41 bytes)
  docs/
    guide.txt (229 bytes)
    notes/
      todo.txt (42 bytes)'
expected="label: DVD_IMAGE_SAMPLE
$entries"

# check_host NAME PROGRAM: it runs from the installed library and lists the
# sample disc.
check_host() {
  local libs
  libs=$(ldd "$2") || fail "$1: ldd failed"
  grep -q "libdvd_image.so.* => $prefix/" <<<"$libs" || fail "$1: does not load the installed library:"$'\n'"$libs"
  local listing
  listing=$("$2" "$image") || fail "$1: list_image failed"
  [ "$listing" = "$expected" ] || fail "$1: listing differs:"$'\n'"$(diff <(echo "$expected") <(echo "$listing"))"
  # Files that are no disc image: the library answers null.
  local bad
  for bad in "$tmp/missing.iso" "$tmp" "$tmp/random.bin"; do
    local out
    out=$("$2" "$bad" 2>&1) && fail "$1: $bad opened as an image"
    grep -q 'not a UDF or ISO 9660 image' <<<"$out" || fail "$1: $bad: $out"
  done
  echo "check_installed: $1 host lists the sample disc and refuses what is no image"
}

disc_expected="tree udf: DVD_IMAGE_SAMPLE
tree rockridge: DVD_IMAGE_SAMPLE
tree joliet: DVD_IMAGE_SAMPLE
tree iso9660: DVD_IMAGE_SAMPLE
joliet:
$entries
boot 0: platform 0, 2048 bytes at block"

# check_disc_host NAME PROGRAM: disc_tree runs from the installed dvd_disc,
# lists the sample's trees and its Joliet tree, and says why it refuses a
# file that is no image.
check_disc_host() {
  local libs listing out
  libs=$(ldd "$2") || fail "$1: ldd failed"
  grep -q "libdvd_disc.so.* => $prefix/" <<<"$libs" || fail "$1: does not load the installed dvd_disc:"$'\n'"$libs"
  listing=$("$2" "$image" joliet) || fail "$1: disc_tree failed"
  listing=$(sed -e 1d -e 's/\(at block\) .*/\1/' <<<"$listing")
  [ "$listing" = "$disc_expected" ] || fail "$1: disc_tree lists:"$'\n'"$(diff <(echo "$disc_expected") <(echo "$listing"))"
  out=$("$2" "$tmp/random.bin" 2>&1) && fail "$1: random bytes opened as an image"
  grep -q 'not a UDF or ISO 9660 image' <<<"$out" || fail "$1: random bytes: $out"
  echo "check_installed: $1 disc_tree lists every tree of the sample disc"
}
head -c 300000 /dev/urandom >"$tmp/random.bin"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$here" -B "$tmp/cmake" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/cmake.log" 2>&1 ||
  fail "CMake configure of the example:"$'\n'"$(cat "$tmp/cmake.log")"
cmake --build "$tmp/cmake" >>"$tmp/cmake.log" 2>&1 || fail "CMake build of the example:"$'\n'"$(cat "$tmp/cmake.log")"
check_host "find_package(dvd_image)" "$tmp/cmake/list_image"
check_disc_host "find_package(dvd_image)" "$tmp/cmake/disc_tree"

PKG_CONFIG_PATH=$(dirname "$pc") bash "$here/build-with-pkg-config.sh" "$tmp/list_image" ||
  fail "pkg-config build of the example"
check_host pkg-config "$tmp/list_image"
check_disc_host pkg-config "$tmp/disc_tree"

# Its default tree there is Rock Ridge, recorded in ISO 9660 order.
paths=$("$prefix/bin/dvd-image" tree --paths "$image") || fail "the installed dvd-image failed"
[ "$paths" = "$(printf 'boot\nboot/boot.img\ndata\ndata/discs.csv\ndocs\ndocs/guide.txt\ndocs/notes\ndocs/notes/todo.txt\nREADME.txt')" ] ||
  fail "the installed dvd-image lists:"$'\n'"$paths"
echo "check_installed: the installed dvd-image lists the sample disc"

# The Python package, as Debian's python3 finds it under the prefix, with
# the library and the tool installed beside it.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
site=$(find "$prefix" -type d -name dvd_image -path '*/dist-packages/*' | head -n 1)
[ -n "$site" ] || fail "no dist-packages/dvd_image under $prefix"
env -u DVD_DISC_LIBRARY -u DVD_IMAGE_TOOL PYTHONPATH="$(dirname "$site")" "$python" - "$image" "$prefix" "$tmp/py" <<'PY' ||
import os, sys
import dvd_image
image, prefix, out = sys.argv[1:]
assert os.path.realpath(dvd_image._native.lib._name).startswith(os.path.realpath(prefix)), dvd_image._native.lib._name
with dvd_image.open(image) as disc:
    tree = disc.tree()
    paths = sorted(os.path.join(d, f).lstrip("/") for d, _, fs in tree.walk() for f in fs)
    assert paths == ["README.txt", "boot/boot.img", "data/discs.csv", "docs/guide.txt", "docs/notes/todo.txt"], paths
    tree.extract("docs", out)
    assert open(os.path.join(out, "docs/notes/todo.txt"), "rb").read() == tree.read("docs/notes/todo.txt")
PY
  fail "the installed Python package does not read the sample disc"
echo "check_installed: the installed Python package reads and extracts the sample disc"
