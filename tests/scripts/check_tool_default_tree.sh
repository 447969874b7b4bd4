#!/usr/bin/env bash
# The default tree: Rock Ridge where it is served beside UDF and holds the
# same files, else UDF, then Joliet, then ISO 9660; info says which and why,
# --fs still chooses, and extracted directories stay open to their owner.
source "$(dirname "$0")/tool_common.sh"

same=$images/default-same.iso
hidden=$images/default-hidden.iso
long=$(printf 'n%.0s' $(seq 150))

# image | the tree info names first | why
cases="
$same|Rock Ridge|it holds the same files as UDF
$hidden|UDF|Rock Ridge beside it does not hold the same files
$images/tool-udf.iso|UDF|no Rock Ridge is served beside it
$images/sweep-udf-only.iso|UDF|the only tree served
$images/tool-rr.iso|Rock Ridge|the richest tree served
$images/tool-joliet.iso|Joliet|no UDF or Rock Ridge is served
$images/tool-plain.iso|ISO 9660|the only tree served
"
while IFS='|' read -r image title why; do
  [ -n "$image" ] || continue
  run 0 info "$image" || continue
  grep -q "^File system: *$title ($why" "$work/out" || fail "info $image: $(head -n 1 "$work/out"), not $title ($why"
done <<<"$cases"
run 0 info "$same" --fs udf && grep -q '^File system: *UDF (asked for with --fs)$' "$work/out" ||
  fail "info --fs udf: $(head -n 1 "$work/out")"
# The exports keep their own choice.
if [ "$host_exports" = 1 ]; then
  run 0 info "$same" --as-host && grep -q '^File system: *UDF (the tree the exports serve)$' "$work/out" ||
    fail "info --as-host: $(head -n 1 "$work/out")"
fi
run 0 info --json "$same" && grep -q '"fileSystem":"rockridge","chosenBecause":"it holds the same files' "$work/out" ||
  fail "info --json: $(head -c 300 "$work/out")"

# The default lists what --fs rockridge lists, and --fs udf still reads UDF.
run 0 tree --paths "$same" && cp "$work/out" "$work/default"
run 0 tree --paths "$same" --fs rockridge && cmp -s "$work/out" "$work/default" || fail "the default is not Rock Ridge"
grep -qx "$long" "$work/default" || fail "the default cut the long name"
run 0 tree --paths "$hidden" && grep -qx hidden.txt "$work/out" || fail "the default of $hidden lacks hidden.txt"
run 0 ls -l "$same" --fs udf && grep -q '^-r--r--r-- .* link$' "$work/out" || fail "--fs udf: $(cat "$work/out")"

# Extracted from the default: the link as a link, the full name, and every
# directory open to its owner whatever the tree records (0555 here).
if run 0 extract "$same" -C "$work/rr" --no-progress && [ "$system" != Windows ]; then
  [ "$(readlink "$work/rr/link")" = docs/notes.txt ] || fail "the link was not extracted as a link"
  [ -f "$work/rr/$long" ] || fail "the long name was not extracted"
  [ "$(stat -c %a "$work/rr/locked")" = 755 ] || fail "locked/ extracted as $(stat -c %a "$work/rr/locked")"
fi
if run 0 extract "$same" --fs udf -C "$work/udf" && [ "$system" != Windows ]; then
  [ "$(stat -c %a "$work/udf/docs")" = 755 ] || fail "UDF's docs/ extracted as $(stat -c %a "$work/udf/docs")"
  [ "$(stat -c %a "$work/udf/docs/notes.txt")" = 444 ] || fail "UDF's notes.txt extracted as $(stat -c %a "$work/udf/docs/notes.txt")"
fi
finish
