#!/usr/bin/env bash
# Builds the libFuzzer targets through the fuzz preset (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer), by default in
# build/fuzz; the targets land in its bin/. FUZZ_COVERAGE=1 takes the
# fuzz-coverage preset instead (source-based coverage, no sanitizers; for
# coverage.sh), by default in build/fuzz-coverage.
#   fuzz/build.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
preset=fuzz
if [ "${FUZZ_COVERAGE:-0}" = 1 ]; then
  preset=fuzz-coverage
fi
out=${1:-$root/build/$preset}
cd "$root"
cmake --preset "$preset" -B "$out" >/dev/null
cmake --build "$out" -j "${FUZZ_BUILD_JOBS:-8}"
echo "fuzz targets in $out/bin"
