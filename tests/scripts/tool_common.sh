# Sourced by the check_tool_*.sh tests: runs dvd-image as a process, natively
# or as dvd-image.exe under Wine, and compares what it did.
set -euo pipefail
export WINEDEBUG=-all
export TZ=UTC

build=$(cd "${DVD_BUILD_DIR:?DVD_BUILD_DIR is not set}" && pwd)
images=$build/test-images
system=${DVD_SYSTEM:-Linux}
if [ "$system" = Windows ]; then
  tool_exe=$build/bin/dvd-image.exe
else
  tool_exe=$build/bin/dvd-image
fi
[ -e "$tool_exe" ] || { echo "FAIL: $tool_exe is not built" >&2; exit 1; }
tool_exe=$(cd "$(dirname "$tool_exe")" && pwd)/$(basename "$tool_exe")
# A 64-bit Windows build has no dvd_image.dll to read through
# (DVD_HOST_EXPORTS=OFF): its cases with --as-host are left out (run
# returns 1 for them, as for a failure already said).
host_exports=1
if [ "${DVD_HOST_EXPORTS:-ON}" = OFF ]; then
  host_exports=0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tool() {
  if [ "$system" = Windows ]; then
    wine "$tool_exe" "$@"
  else
    "$tool_exe" "$@"
  fi
}

# run STATUS ARGS...: runs the tool with stdout in $work/out and stderr in
# $work/err, and fails unless it exits with STATUS.
run() {
  local want=$1
  shift
  if [ "$host_exports" = 0 ] && [[ " $* " == *" --as-host "* ]]; then
    return 1
  fi
  local got=0
  tool "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" != "$want" ]; then
    fail "dvd-image $* exited with $got, not $want; stderr: $(head -c 600 "$work/err")"
    return 1
  fi
}

# Paths below DIR with their kind, size and modification time, sorted.
manifest() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %s %T@\n' | sed 's/ d [0-9]* / d - /; s/\.0*$//' | LC_ALL=C sort)
}

py() {
  if [ -x /usr/bin/python3 ]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}

# The block the tool names for the sector of a raw Mode 1 rip such as
# source-tree-mode1.bin that holds docs/big.bin's first 2048 bytes (0..255
# over and over): where a test damages it.
block_of_big_bin() {
  py -c '
import sys
d = open(sys.argv[1], "rb").read()
want = bytes(range(256)) * 8
for b in range(len(d) // 2352):
    if d[b * 2352 + 16:b * 2352 + 16 + 2048] == want:
        print(b + 3)
        break
' "$1"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed ($system)"
}
