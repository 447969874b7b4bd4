#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian,
# as root). Safe to run again: it only installs what is not there.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# want <package> [command]: the package, unless the command is already there.
want() {
  if [ $# -gt 1 ] && have "$2"; then
    return
  fi
  pkg_installed "$1" || need+=("$1")
}

# Building: compilers, the Windows cross compiler, GoogleTest (the system
# package on Linux, its source tree for the Windows build) and libraries.
want cmake cmake
want ninja-build ninja
want g++ g++
want pkg-config pkg-config
want clang clang++
want libclang-rt-14-dev
want googletest
want libgtest-dev
want g++-mingw-w64-i686-posix i686-w64-mingw32-g++-posix
want gcc-mingw-w64-i686-posix i686-w64-mingw32-gcc-posix
want binutils-mingw-w64-i686 i686-w64-mingw32-objdump
want zlib1g-dev
want libz-mingw-w64-dev
# Decoders of compressed images (no mingw builds of these are packaged).
want liblz4-dev
want liblzma-dev
want libzstd-dev
want libbz2-dev
# Their tools make the compressed test images.
want xz-utils xz
want zstd zstd
want bzip2 bzip2
want libfuse3-dev
want libcue-dev
want libcli11-dev
want nlohmann-json3-dev
want libbenchmark-dev
# Mastering tools for the test images, FAT images for boot entries.
want genisoimage genisoimage
want xorriso xorriso
want udftools mkudffs
want udfclient udfclient
want vcdimager vcdimager
want python3-pycdlib
want isomd5sum implantisomd5
want dosfstools
want mtools mcopy
# Peers that results are compared with, the mount's runtime, timing.
want libarchive-tools bsdtar
want libcdio-utils iso-info
want fuse3 fusermount3
want fuseiso fuseiso
want bchunk bchunk
want iat iat
want nrg2iso nrg2iso
want ccd2iso ccd2iso
want mdf2iso mdf2iso
want sox soxi
want archivemount archivemount
want hyperfine hyperfine
want time /usr/bin/time

wine_missing=0
if ! have wine || ! pkg_installed wine32:i386; then
  wine_missing=1
fi

if [ ${#need[@]} -gt 0 ] || [ $wine_missing = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages (${need[*]} ${wine_missing:+wine32:i386}); run as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ $wine_missing = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y -q --no-install-recommends "${need[@]}"
  fi
  if [ $wine_missing = 1 ]; then
    apt-get install -y -q --no-install-recommends wine wine32:i386
  fi
fi
echo "setup: all build and test tools present"
