#!/usr/bin/env bash
# Builds the benchmark programs and runs each once on tiny images made here
# with genisoimage, so they cannot rot. Times nothing. Checks that the
# walker lists every path of each image, that the Google Benchmark program
# reports no error, and that the scripts parse and run on the tiny images.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${DVD_BENCH_BUILD:-build/linux}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset linux >/dev/null
fi
targets=(dvd_image_walk dvd-image dvd_image_floor)
if grep -q '^benchmark_DIR:PATH=.*-NOTFOUND' "$build/CMakeCache.txt"; then
  echo "ci-smoke: Google Benchmark not found, dvd_image_bench not built" >&2
else
  targets+=(dvd_image_bench)
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"
bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=$work/cache
tree=$(bench/generate --cache "$cache" tree-60-6)
big=$(bench/generate --cache "$cache" big-1-1)

/usr/bin/python3 -c 'import ast, sys; [ast.parse(open(f).read(), f) for f in sys.argv[1:]]' \
  bench/generate bench/compare bench/scale bench/peer_pycdlib.py bench/bench_ours.py bench/page_cache.py

check_tree() {
  local image=$1
  "$bin/dvd_image_walk" tree "$image" | LC_ALL=C sort >"$work/listed"
  cut -f3 "$tree/manifest.tsv" | LC_ALL=C sort >"$work/expected"
  if ! cmp -s "$work/listed" "$work/expected"; then
    echo "ci-smoke: $image: the walker's paths differ from the manifest" >&2
    diff "$work/expected" "$work/listed" | head -20 >&2
    exit 1
  fi
}

check_extract() {
  local image=$1 target=$work/extracted
  rm -rf "$target"
  "$bin/dvd-image" extract "$image" -C "$target" >/dev/null
  diff -r "$tree/src" "$target" >/dev/null || { echo "ci-smoke: $image: extracted tree differs" >&2; exit 1; }
}

for side in iso udf; do
  check_tree "$tree/$side.iso"
  check_extract "$tree/$side.iso"
  "$bin/dvd_image_walk" count "$tree/$side.iso" >/dev/null
  "$bin/dvd-image" cat "$big/$side.iso" big1.bin | cmp - "$big/src/big1.bin"
done
# The floor writes the manifest's tree, in both its ways of naming files;
# the same check as an extraction.
(cd "$tree/src" && find . | LC_ALL=C sort) >"$work/expected"
for naming in "" --temporary; do
  rm -rf "$work/floor" && mkdir -p "$work/floor"
  "$bin/dvd_image_floor" --threads 2 $naming "$tree/manifest.tsv" "$work/floor"
  (cd "$work/floor" && find . | LC_ALL=C sort) | cmp -s - "$work/expected" ||
    { echo "ci-smoke: the floor's tree (${naming:-named}) differs from the manifest" >&2; exit 1; }
done
# The raw twin compare's raw rows read: made by raw_twin.c, it extracts as
# its 2048-byte image does.
cc -O2 -o "$work/raw_twin" bench/raw_twin.c
"$work/raw_twin" "$tree/iso.iso" "$work/raw.bin"
check_extract "$work/raw.bin"
bench/scale --cache "$cache" --walker "$bin/dvd_image_walk" --workloads tree-60-6 --runs 1 >/dev/null 2>&1

if [ -x "$bin/dvd_image_bench" ]; then
  # A minimum time of zero runs each benchmark for a single iteration.
  "$bin/dvd_image_bench" --benchmark_min_time=0 --benchmark_format=json --benchmark_out="$work/bench.json" \
    --tree tiny-iso "$tree/iso.iso" --tree tiny-udf "$tree/udf.iso" \
    --read tiny-iso "$big/iso.iso" big1.bin --read tiny-udf "$big/udf.iso" big1.bin >/dev/null
  /usr/bin/python3 - "$work/bench.json" <<'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
failed = [r["name"] + ": " + r.get("error_message", "") for r in runs if r.get("error_occurred")]
if failed or not runs:
    sys.exit("ci-smoke: benchmark errors: " + "; ".join(failed or ["none ran"]))
EOF
fi
echo "ci-smoke: benchmark programs and scripts ran on tiny images"
