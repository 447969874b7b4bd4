#!/usr/bin/env bash
# Builds list_image against an installed dvd_image through pkg-config:
#   PKG_CONFIG_PATH=PREFIX/lib/pkgconfig bash examples/build-with-pkg-config.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-list_image}
# shellcheck disable=SC2046
${CC:-cc} -O2 -Wall -Wextra $(pkg-config --cflags dvd_image) -o "$out" "$here/list_image.c" \
  $(pkg-config --libs dvd_image) -Wl,-rpath,"$(pkg-config --variable=libdir dvd_image)"
