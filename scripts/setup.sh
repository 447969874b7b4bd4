#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian,
# as root). Safe to run again: it only installs what is not there.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have pkg-config || need+=(pkg-config)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix)
have i686-w64-mingw32-objdump || need+=(binutils-mingw-w64-i686)
have genisoimage || need+=(genisoimage)
have xorriso || need+=(xorriso)
have mkudffs || need+=(udftools)
have clang++ || need+=(clang)
pkg_installed libclang-rt-14-dev || need+=(libclang-rt-14-dev)
pkg_installed libbenchmark-dev || need+=(libbenchmark-dev)
pkg_installed python3-pycdlib || need+=(python3-pycdlib)
[ -x /usr/bin/time ] || need+=(time)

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
