#!/usr/bin/env bash
# Builds list_image against an installed dvd_image through pkg-config, and
# disc_tree beside it (OUTPUT's folder) against dvd_disc:
#   PKG_CONFIG_PATH=PREFIX/lib/pkgconfig bash examples/build-with-pkg-config.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-list_image}
# shellcheck disable=SC2046
${CC:-cc} -O2 -Wall -Wextra $(pkg-config --cflags dvd_image) -o "$out" "$here/list_image.c" \
  $(pkg-config --libs dvd_image) -Wl,-rpath,"$(pkg-config --variable=libdir dvd_image)"
# shellcheck disable=SC2046
${CC:-cc} -O2 -Wall -Wextra $(pkg-config --cflags dvd_disc) -o "$(dirname "$out")/disc_tree" "$here/disc_tree.c" \
  $(pkg-config --libs dvd_disc) -Wl,-rpath,"$(pkg-config --variable=libdir dvd_disc)"
