#!/usr/bin/env bash
# Line coverage that a target's corpus reaches in the library, from a
# build with source-based coverage: runs the target once over every input
# of the folders given (default: its seeds) and prints llvm-cov's summary.
#   fuzz/coverage.sh <target> [corpus-folder...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=targets.sh
. "$here/targets.sh"
target=${1:?usage: fuzz/coverage.sh <target> [corpus-folder...]}
shift
out=$root/build/fuzz-coverage
FUZZ_COVERAGE=1 bash "$here/build.sh" "$out" >/dev/null
bin=$out/bin
# shellcheck disable=SC2046
folders=("$@")
[ ${#folders[@]} -eq 0 ] && read -r -a folders <<<"$(seeds_of "$here" "$target")"
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
LLVM_PROFILE_FILE="$profiles/%p.profraw" "$bin/$target" -runs=0 -timeout=10 -rss_limit_mb=4096 "${folders[@]}" >/dev/null 2>&1 || true
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
llvm-cov report "$bin/$target" -instr-profile="$profiles/all.profdata" "$root/src" | tail -n +1
