#!/usr/bin/env bash
# Builds and runs every test: Linux Release, Linux with AddressSanitizer and
# UndefinedBehaviorSanitizer, the 32-bit and 64-bit Windows builds under
# Wine, the Python package, the installed package as a host uses it, the
# fuzzers for a bounded time and the benchmark programs once. Stops at the first failure. DVD_TEST_JOBS
# bounds the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${DVD_TEST_JOBS:-$(nproc)}
export WINEDEBUG=-all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

step() { printf '\n==== %s ====\n' "$*"; }

# Every Windows test starts Wine, and on a machine without a Wine prefix
# they would all race to create it at once. Make (or update) it here, once,
# without the .NET and HTML engines the tests do not use, and wait until its
# server has finished.
wine_prefix() {
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  wineserver -w
}

# The 64-bit tests run in a prefix of their own (DVD_WINE_PREFIX of the
# build, ~/.wine64 unless configured otherwise): the default prefix may be
# 32-bit only, and such a prefix runs no 64-bit program. Made the same way,
# once, here.
wine64_prefix() {
  local prefix
  prefix=$(sed -n 's/^DVD_WINE_PREFIX:PATH=//p' build/windows-x64/CMakeCache.txt)
  [ -n "$prefix" ] || { echo "test: no DVD_WINE_PREFIX in build/windows-x64" >&2; exit 1; }
  if [ -f "$prefix/system.reg" ] && ! grep -q '^#arch=win64' "$prefix/system.reg"; then
    echo "test: $prefix is a Wine prefix for 32-bit programs only; remove it, or configure" \
      "windows-x64 with -DDVD_WINE_PREFIX=another folder" >&2
    exit 1
  fi
  WINEPREFIX=$prefix WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
}

for preset in linux linux-asan windows-x86 windows-x64; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test $preset"
  if [ "$preset" = windows-x86 ]; then
    wine_prefix
  elif [ "$preset" = windows-x64 ]; then
    wine64_prefix
  fi
  repeat=()
  if [ "$preset" = windows-x64 ]; then
    # The 64-bit Wine, loaded by every core's test at once, now and then ends
    # a run with status 1 and no word; a test that fails so is run again
    # once, and a real fault fails twice.
    repeat=(--repeat until-pass:2)
  fi
  ctest --preset "$preset" -j "$jobs" "${repeat[@]}"
done

# pytest exits 5 when it collects nothing: the tests went missing, which
# is a failure of its own.
pytest_package() {
  local status=0
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python || status=$?
  if [ "$status" = 5 ]; then
    echo "test: pytest collected no tests in tests/python" >&2
    exit 1
  elif [ "$status" != 0 ]; then
    exit "$status"
  fi
}
step "python package"
DVD_BUILD_DIR=$PWD/build/linux pytest_package
# Again over the sanitized library and tool; the interpreter itself is not
# sanitized, so the runtimes are loaded first and leaks are not counted.
step "python package over linux-asan"
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \
  DVD_BUILD_DIR=$PWD/build/linux-asan pytest_package

step "installed package"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build/linux --prefix "$prefix" >/dev/null
if [ -f examples/check_installed.sh ]; then
  bash examples/check_installed.sh "$prefix"
fi

if [ -f fuzz/ci.sh ]; then
  step "fuzzing"
  FUZZ_BUILD_JOBS=$jobs bash fuzz/ci.sh
fi

if [ -f bench/ci-smoke.sh ]; then
  step "benchmark smoke run"
  bash bench/ci-smoke.sh
fi

step "all tests passed"
