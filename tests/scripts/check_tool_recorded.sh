#!/usr/bin/env bash
# What writers recorded comes out as recorded: file versions apart on the
# plain ISO 9660 tree, link targets with their doubled slashes, and dates
# whose zone byte lies out of range taken as UTC, as bsdtar reads them.
source "$(dirname "$0")/tool_common.sh"

# --- Versions: listed apart, each read by NAME;N, each extracted.
versions=$images/recorded-versions.iso
run 0 ls "$versions" && [ "$(tr '\n' ' ' <"$work/out")" = "FOO.TXT;1 FOO.TXT;2 FOO.TXT SOLO.TXT " ] ||
  fail "ls of the versions: $(tr '\n' ' ' <"$work/out")"
# path | what cat gives (empty: no such file, status 4)
cases="
FOO.TXT|version five
FOO.TXT;5|version five
FOO.TXT;2|version two
FOO.TXT;1|version one
foo.txt;2|version two
FOO.TXT;3|
SOLO.TXT;3|solo
SOLO.TXT|solo
"
while IFS='|' read -r path want; do
  [ -n "$path" ] || continue
  if [ -z "$want" ]; then
    run 4 cat "$versions" "$path" || true
  elif run 0 cat "$versions" "$path"; then
    [ "$(cat "$work/out")" = "$want" ] || fail "cat $path gave $(cat "$work/out"), not $want"
  fi
done <<<"$cases"
if run 0 extract "$versions" -C "$work/versions"; then
  for name in 'FOO.TXT|version five' 'FOO.TXT;1|version one' 'FOO.TXT;2|version two' 'SOLO.TXT|solo'; do
    [ "$(cat "$work/versions/${name%%|*}" 2>&1)" = "${name#*|}" ] || fail "extracted ${name%%|*}: $(cat "$work/versions/${name%%|*}" 2>&1)"
  done
fi
run 0 sum "$versions" && [ "$(wc -l <"$work/out")" = 4 ] || fail "sum of the versions: $(cat "$work/out")"

# --- Link targets, as bsdtar and xorriso give them.
links=$images/recorded-links.iso
if run 0 ls -l "$links"; then
  sed -n 's/.* \([a-z]*\) -> \(.*\)$/\1 \2/p' "$work/out" | LC_ALL=C sort >"$work/targets"
  printf '%s\n' 'absolute /x//..' 'dots .///file' 'slashes //' 'trailing a//' >"$work/want"
  cmp -s "$work/targets" "$work/want" || fail "link targets: $(tr '\n' ',' <"$work/targets")"
  if [ "$system" != Windows ] && command -v bsdtar >/dev/null; then
    bsdtar -tvf "$links" | sed -n 's/.* \([a-z]*\) -> \(.*\)$/\1 \2/p' | LC_ALL=C sort >"$work/bsdtar"
    cmp -s "$work/targets" "$work/bsdtar" || fail "link targets differ from bsdtar's: $(tr '\n' ',' <"$work/bsdtar")"
  fi
fi

# --- A zone byte out of range (genisoimage's 160 for 2040) is UTC.
run 0 ls -l --utc "$images/recorded-2040.iso" && grep -q ' 2040-01-01 00:00:00 LATE.TXT$' "$work/out" ||
  fail "the date of 2040: $(cat "$work/out")"
run 0 ls --json "$images/recorded-2040.iso" && grep -q '"date":"2040-01-01T00:00:00Z"' "$work/out" ||
  fail "the JSON date of 2040: $(cat "$work/out")"
finish
