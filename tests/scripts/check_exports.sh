#!/usr/bin/env bash
# The library exports exactly its twenty functions: on Windows with the
# decorated names and ordinals hosts bind to, importing only system DLLs;
# on Linux as plain C symbols and nothing else of ours.
set -euo pipefail
lib=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${DVD_SYSTEM:-Linux}" = Windows ]; then
  expected='1 ?dvd_image_GetBootImage@@YA_JPAUdvd_image_t@@PAE@Z
2 ?dvd_image_GetBootImageSize@@YA_JPAUdvd_image_t@@@Z
3 ?dvd_image_GetChild@@YAHPBUdvd_dir_t@@HPADHPAH2@Z
4 ?dvd_image_GetDirChildCount@@YAHPAUdvd_dir_t@@@Z
5 ?dvd_image_GetDirDate@@YA?AU_FILETIME@@PAUdvd_dir_t@@@Z
6 ?dvd_image_GetFileDate@@YA?AU_FILETIME@@PAUdvd_file_t@@@Z
7 ?dvd_image_GetVolumeDescriptor@@YAHPAUdvd_image_t@@PAUISOVolumeDiscriptor@@@Z
8 ?dvd_image_IsDir@@YAHPAUdvd_dir_t@@@Z
9 ?dvd_image_IsoCanBoot@@YAHPAUdvd_image_t@@@Z
10 dvd_image_Close
11 dvd_image_CloseDir
12 dvd_image_CloseFile
13 dvd_image_GetFileSize
14 dvd_image_GetRootDir
15 dvd_image_GetVolume
16 dvd_image_OpenA
17 dvd_image_OpenDir
18 dvd_image_OpenFile
19 dvd_image_ReadFile
20 dvd_image_Seek'
  dump=$(i686-w64-mingw32-objdump -p "$lib")
  grep -q 'Ordinal Base[[:space:]]*1' <<<"$dump" || fail "ordinal base is not 1"
  # "[i] name" in the name table is paired with "[i] +base[ordinal]" in the address table.
  names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')
  ords=$(sed -n '/Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *\([0-9]*\)\].*/\1 \2/p')
  actual=$(join <(sort -k1,1 <<<"$ords") <(sort -k1,1 <<<"$names") | awk '{print $2, $3}' | sort -n)
  [ "$actual" = "$expected" ] || fail "export table differs:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
  for dll in $imports; do
    case $dll in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
      *) fail "imports a non-system DLL: $dll" ;;
    esac
  done
  echo "export table: 20 entries as expected; imports: $(echo $imports)"
else
  actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtDdBbRrVvWwiu]$/ {print $3}' | sort)
  expected=$(printf '%s\n' dvd_image_Close dvd_image_CloseDir dvd_image_CloseFile dvd_image_GetBootImage \
    dvd_image_GetBootImageSize dvd_image_GetChild dvd_image_GetDirChildCount dvd_image_GetDirDate \
    dvd_image_GetFileDate dvd_image_GetFileSize dvd_image_GetRootDir dvd_image_GetVolume \
    dvd_image_GetVolumeDescriptor dvd_image_IsDir dvd_image_IsoCanBoot dvd_image_OpenA dvd_image_OpenDir \
    dvd_image_OpenFile dvd_image_ReadFile dvd_image_Seek | sort)
  [ "$actual" = "$expected" ] || fail "dynamic symbols differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
  echo "dynamic symbols: the 20 exports only"
fi
