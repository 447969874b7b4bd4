#!/usr/bin/env bash
# Builds and runs every test: Linux Release, Linux with AddressSanitizer and
# UndefinedBehaviorSanitizer, the 32-bit Windows build under Wine, the
# installed package as a host uses it, the fuzzers for a bounded time and
# the benchmark programs once. Stops at the first failure. DVD_TEST_JOBS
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

for preset in linux linux-asan windows-x86; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test $preset"
  if [ "$preset" = windows-x86 ]; then
    wine_prefix
  fi
  ctest --preset "$preset" -j "$jobs"
done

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
