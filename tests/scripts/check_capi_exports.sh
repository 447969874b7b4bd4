#!/usr/bin/env bash
# The C API's library exports its dvd_disc_* calls and nothing else: on
# Windows dvd_disc.dll under plain C names, importing only system DLLs; on
# Linux libdvd_disc.so as plain C symbols. Every call the header declares
# is exported.
set -euo pipefail
build=$(cd "${DVD_BUILD_DIR:?DVD_BUILD_DIR is not set}" && pwd)
header=$(dirname "$0")/../../include/dvd_disc.h
fail() { echo "FAIL: $*" >&2; exit 1; }

declared=$(grep -o 'DVD_DISC_API [^(]*(' "$header" | grep -o 'dvd_disc_[a-z_]*($' | tr -d '(' | sort)
if [ "${DVD_SYSTEM:-Linux}" = Windows ]; then
  lib=$build/bin/dvd_disc.dll
  [ -f "$lib" ] || fail "$lib is not built"
  objdump=x86_64-w64-mingw32-objdump
  command -v "$objdump" >/dev/null || objdump=i686-w64-mingw32-objdump
  dump=$("$objdump" -p "$lib")
  exported=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
  for dll in $imports; do
    case $dll in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
      *) fail "dvd_disc.dll imports $dll, which is no system DLL" ;;
    esac
  done
else
  lib=$build/bin/libdvd_disc.so
  [ -f "$lib" ] || fail "$lib is not built"
  exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort)
fi
[ "$exported" = "$declared" ] || fail "exports differ from the header's calls:"$'\n'"$(diff <(echo "$declared") <(echo "$exported"))"
echo "check_capi_exports: $(wc -l <<<"$exported") calls, as the header declares them"
