#!/usr/bin/env bash
# dvd-image on compressed images: each compressor's twin of one image lists,
# reads and extracts as the plain image does, standard input included; a
# broken one is refused with its reason on one line, status 3. Under Wine
# the formats not built in are refused as such.
source "$(dirname "$0")/tool_common.sh"

plain=$images/compressed-plain.iso
run 0 tree "$plain" && cp "$work/out" "$work/tree.plain"
run 0 extract "$plain" -C "$work/plain" && manifest "$work/plain" >"$work/manifest.plain"
twins="compressed.iso.gz compressed-members.iso.gz compressed-blocks.iso.xz compressed-streams.iso.xz
compressed-frames.iso.zst compressed.iso.bz2"
for name in $twins; do
  image=$images/$name
  if [ "$system" = Windows ]; then
    case $name in
    *.gz) ;;
    *)
      run 3 ls "$image" && grep -q "not in this build" "$work/err" || fail "$name: $(cat "$work/err")"
      continue
      ;;
    esac
  fi
  run 0 tree "$image" && { cmp -s "$work/out" "$work/tree.plain" || fail "$name: tree differs from the plain image's"; }
  run 0 cat "$image" noise.bin && { cmp -s "$work/out" "$images/compressed-src/noise.bin" || fail "$name: noise.bin differs"; }
  rm -rf "$work/x"
  run 0 extract "$image" -C "$work/x" &&
    { [ "$(manifest "$work/x")" = "$(cat "$work/manifest.plain")" ] || fail "$name: extract differs from the plain image's"; }
done
if [ "$system" != Windows ]; then
  # shellcheck disable=SC2002
  cat "$images/compressed.iso.zst" | tool tree - >"$work/out" 2>"$work/err" || fail "tree - of zstd: $(cat "$work/err")"
  cmp -s "$work/out" "$work/tree.plain" || fail "tree - of zstd differs from the plain image's"
fi

head -c 100000 "$images/compressed.iso.gz" >"$work/cut.iso.gz"
printf 'CISO\030\000\000\000' >"$work/short.cso"
# status | what standard error says | arguments (split on spaces)
cases="
3|gzip: the compressed data is cut short|ls $work/cut.iso.gz
3|CSO/ZSO: the header is cut short|info $work/short.cso
"
while IFS='|' read -r status message words; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086
  run "$status" $words || continue
  grep -qF -- "$message" "$work/err" || fail "dvd-image $words: stderr lacks \"$message\": $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "dvd-image $words: not one line on stderr: $(cat "$work/err")"
done <<<"$cases"
finish
