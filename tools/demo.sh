#!/usr/bin/env bash
# Shows the bundled sample disc: builds the tool (Linux Release preset) when
# needed, then prints the image's tree, one file's text and its info.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null

tool=build/linux/bin/dvd-image
image=samples/sample.iso
if [ ! -f build/linux/CMakeCache.txt ]; then
  cmake --preset linux >/dev/null
fi
cmake --build --preset linux --target dvd-image >/dev/null

show() {
  printf '\n$ dvd-image %s\n' "$*"
  "$tool" "$@"
}
show tree -l "$image"
show cat "$image" docs/guide.txt
show info "$image"
