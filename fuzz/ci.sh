#!/usr/bin/env bash
# What CI runs: builds the fuzz targets, replays the saved crash inputs
# through each, then fuzzes every target for about a minute (all of them at
# once) from the seed corpus. Any crash, sanitizer report, leak, timeout
# or memory blow-up fails the script.
#   fuzz/ci.sh [seconds per target, default 60]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=targets.sh
. "$here/targets.sh"
seconds=${1:-60}
out=${FUZZ_OUT:-$root/build/fuzz}
bash "$here/build.sh" "$out"
bin=$out/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
regressions=("$here"/regressions/*)
for t in "${fuzz_targets[@]}"; do
  if [ ${#regressions[@]} -gt 0 ]; then
    "$bin/$t" -timeout=10 -rss_limit_mb=2048 "${regressions[@]}" >"$work/$t.replay.log" 2>&1 || {
      cat "$work/$t.replay.log"
      echo "fuzz/ci.sh: $t fails on a saved regression input" >&2
      exit 1
    }
  fi
done

pids=()
for t in "${fuzz_targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  # shellcheck disable=SC2046
  "$bin/$t" -dict="$here/formats.dict" -max_len="$fuzz_max_len" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" $(seeds_of "$here" "$t") >"$work/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!fuzz_targets[@]}"; do
  t=${fuzz_targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^#[0-9]+.*(DONE|cov:)' "$work/$t.log" | tail -1)"
  else
    failed=1
    tail -60 "$work/$t.log"
    echo "fuzz/ci.sh: $t found something; inputs in its artifacts:" "$work/$t/artifacts"/* >&2
  fi
done
if [ "$failed" -ne 0 ]; then
  # Keep the findings where a person can fetch them.
  for t in "${fuzz_targets[@]}"; do
    mkdir -p "$out/ci-findings/$t"
    cp "$work/$t/artifacts"/* "$out/ci-findings/$t/" 2>/dev/null || true
  done
  exit 1
fi
echo "fuzzing found nothing"
