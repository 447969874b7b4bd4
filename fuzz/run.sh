#!/usr/bin/env bash
# Longer fuzzing runs by hand. Each target keeps a growing corpus of its
# own under the build folder and writes what it finds to artifacts/.
#   fuzz/run.sh <target|all> [seconds, default 3600] [workers, default 1]
# Targets: every fuzz/fuzz_*.cpp by its name (fuzz_exports, ...). With "all" the
# targets run one after another. Save a finding, minimized with
#   build/fuzz/bin/<target> -minimize_crash=1 -runs=20000 <artifact>
# under fuzz/regressions/<short-name> so that the replay test keeps it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=targets.sh
. "$here/targets.sh"
target=${1:?usage: fuzz/run.sh <target|all> [seconds] [workers]}
seconds=${2:-3600}
workers=${3:-1}
out=${FUZZ_OUT:-$root/build/fuzz}
bash "$here/build.sh" "$out" >/dev/null
bin=$out/bin

run_one() {
  local name=$1 corpus=$out/corpus-$1 artifacts=$out/artifacts/$1/
  mkdir -p "$corpus" "$artifacts"
  local parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
  # shellcheck disable=SC2046
  "$bin/$name" -dict="$here/formats.dict" -max_len="$fuzz_max_len" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "${parallel[@]}" \
    "$corpus" $(seeds_of "$here" "$name")
}

if [ "$target" = all ]; then
  for t in "${fuzz_targets[@]}"; do
    run_one "$t"
  done
else
  run_one "$target"
fi
