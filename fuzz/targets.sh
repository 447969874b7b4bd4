# The fuzz targets (every fuzz_*.cpp here, as fuzz/CMakeLists.txt builds
# them) and the seed folders each one starts from; sourced by run.sh,
# ci.sh and coverage.sh.
fuzz_targets=()
for fuzz_source in "$(dirname "${BASH_SOURCE[0]}")"/fuzz_*.cpp; do
  fuzz_targets+=("$(basename "$fuzz_source" .cpp)")
done
unset fuzz_source
seeds_of() {
  local corpus=$1/corpus
  case $2 in
  fuzz_iso_reader) echo "$corpus/iso" ;;
  fuzz_udf_reader) echo "$corpus/udf" ;;
  fuzz_containers) echo "$corpus/containers" ;;
  fuzz_source_sectors) echo "$corpus/raw $corpus/iso" ;;
  fuzz_decompress) echo "$corpus/compressed" ;;
  *) echo "$corpus/iso $corpus/udf" ;;
  esac
}
# Inputs past the largest seed only slow the mutations down.
fuzz_max_len=700000
