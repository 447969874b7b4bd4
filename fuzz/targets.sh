# The fuzz targets and the seed folders each one starts from; sourced by
# run.sh and ci.sh.
fuzz_targets=(fuzz_iso_reader fuzz_udf_reader fuzz_exports)
seeds_of() {
  local corpus=$1/corpus
  case $2 in
  fuzz_iso_reader) echo "$corpus/iso" ;;
  fuzz_udf_reader) echo "$corpus/udf" ;;
  fuzz_exports) echo "$corpus/iso $corpus/udf" ;;
  esac
}
# Inputs past the largest seed only slow the mutations down.
fuzz_max_len=700000
