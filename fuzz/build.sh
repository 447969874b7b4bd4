#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into a folder of their own (default
# build/fuzz). The library sources are compiled directly; objects are
# rebuilt only when a source or header changed. FUZZ_COVERAGE=1 builds
# them with source-based coverage instead of the sanitizers (coverage.sh).
#   fuzz/build.sh [out-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out=${1:-$root/build/fuzz}
cxx=${CXX_FUZZ:-clang++}
jobs=${FUZZ_BUILD_JOBS:-8}
mkdir -p "$out/obj"

flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -Wall -Wextra
  -DDVD_IMAGE_BUILDING -I"$root/src" -I"$root/include" -I"$root/tests")
if [ "${FUZZ_COVERAGE:-0}" = 1 ]; then
  flags+=(-fprofile-instr-generate -fcoverage-mapping)
else
  flags+=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
fi
export cxx out root
export flags_str="${flags[*]}"

shopt -s nullglob
sources=("$root"/src/{common,stream,support,Iso,Udf,api}/*.cpp "$root/src/platform/PlatformPosix.cpp")
# A header newer than the stamp forces a full rebuild; sources are
# compared one by one.
stamp=$out/obj/.headers
if [ -f "$stamp" ] && [ -n "$(find "$root/src" "$root/include" "$root/tests/support" -name '*.h' -newer "$stamp" | head -1)" ]; then
  rm -f "$out"/obj/*.o
fi

compile() {
  local src=$1 obj
  obj=$out/obj/$(echo "${src#$root/}" | tr / _).o
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    # shellcheck disable=SC2086
    $cxx $flags_str -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
}
export -f compile
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} bash -c 'compile "$@"' _ {}
touch "$stamp"

objs=()
for src in "${sources[@]}"; do
  objs+=("$out/obj/$(echo "${src#$root/}" | tr / _).o")
done
lib=$out/libdvd_fuzz.a
newer_than() {
  local target=$1
  shift
  [ ! -f "$target" ] && return 0
  for f in "$@"; do
    [ "$f" -nt "$target" ] && return 0
  done
  return 1
}
if newer_than "$lib" "${objs[@]}"; then
  rm -f "$lib"
  ar rcs "$lib" "${objs[@]}"
fi

# The UDF-reading targets mutate through a resealing mutator, compiled
# without the fuzzer's coverage instrumentation.
mutator=$out/obj/ResealingMutator.o
if newer_than "$mutator" "$here/ResealingMutator.cpp" "$root/tests/support/UdfTagSeal.h"; then
  "$cxx" "${flags[@]}" -c "$here/ResealingMutator.cpp" -o "$mutator"
fi
extra_of() {
  case $1 in
  fuzz_udf_reader | fuzz_exports) echo "$mutator" ;;
  esac
}

pids=()
for target in "$here"/fuzz_*.cpp; do
  name=$(basename "$target" .cpp)
  newer_than "$out/$name" "$lib" "$target" "$mutator" "$root"/tests/support/*.h || continue
  # shellcheck disable=SC2046
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$target" $(extra_of "$name") "$lib" -ldl -o "$out/$name" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
echo "fuzz targets in $out"
