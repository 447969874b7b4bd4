#!/usr/bin/env bash
# What the operands after IMAGE select: several paths, shell-style
# patterns and --exclude on ls, tree, cat, sum and extract; symbolic links
# on the way followed inside the tree and bounded; a Latin-1 name taken
# back as ls shows it; "-" for an image on standard input.
source "$(dirname "$0")/tool_common.sh"

edges=$images/tool-edges.iso

# status | tree --paths output, one path a line, "," between | arguments
set -f
while IFS='|' read -r want_status want args; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run "$want_status" tree --paths "$edges" $args || continue
  got=$(paste -sd, "$work/out")
  [ "$got" = "$want" ] || fail "tree --paths $args: $got, not $want"
done <<'TABLE'
0|a.txt,b.md,sub,sub/c.txt|docs
0|docs/a.txt,top.txt|docs/a.txt top.txt
0|top.txt|*.txt --exclude with* --exclude caf* --exclude a:*
0|docs/a.txt,docs/sub/c.txt|docs/*.txt docs/sub/*
0|docs/a.txt,docs/sub/c.txt,top.txt|**/*.txt --exclude usr --exclude with* --exclude caf* --exclude a:*
0|top.txt|[s-u]*.txt
0|docs,docs/a.txt,docs/b.md|docs/** --exclude sub
0|docs/b.md|docs/?.md
0|inner.txt|lib/deep
0|inner.txt|usr/lib/../lib/deep
0|deep,deep/inner.txt,libfoo.so|climb/lib
4||loop-a/x
4||nothing-*
TABLE
# "?" takes a whole UTF-8 character, "\" a wildcard as it is; on plain
# ISO 9660 patterns ignore letter case as its paths do.
while IFS='|' read -r want image args; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run 0 tree --paths "$images/$image" $args || continue
  got=$(paste -sd, "$work/out")
  [ "$got" = "$want" ] || fail "tree --paths $image $args: $got, not $want"
done <<'TABLE'
Café crème.txt|tool-names-joliet.iso|Caf??cr?me.txt
Café crème.txt|tool-names-joliet.iso|[A-C]af[é]*
a:b*c?.txt|tool-edges.iso|a:b\*c\?.txt
DOCS/NOTES.TXT|tool-plain.iso|docs/*.txt
DOCS/DEEP/LEVEL3/FILE.TXT,DOCS/NOTES.TXT|tool-plain.iso|**/*.txt --exclude readme.txt --exclude hidden.txt
TABLE
set +f

# A pattern that matches nothing is said, and the rest is still done.
run 4 cat "$edges" top.txt 'nothing-*' && [ "$(cat "$work/out")" = top ] &&
  grep -q "nothing in the image matches '/nothing-\*'" "$work/err" || fail "cat with a pattern that matches nothing"
# cat writes several files in turn; a link on the way leads on, a loop ends.
run 0 cat "$edges" lib/libfoo.so docs/a.txt 'docs/sub/*' && [ "$(cat "$work/out")" = $'library\na\nc' ] ||
  fail "cat of several: $(cat "$work/out")"
run 4 cat "$edges" loop-a || fail "cat of a link loop"
# ls lists file operands first, then each directory under its path.
run 0 ls "$edges" docs/sub top.txt lib/ && [ "$(paste -sd, "$work/out")" = "top.txt,,/docs/sub:,c.txt,,/usr/lib:,deep/,libfoo.so" ] ||
  fail "ls of several: $(paste -sd, "$work/out")"
run 0 ls --json "$edges" docs/sub top.txt && py -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert [d["path"] for d in doc] == ["/docs/sub", "/top.txt"], doc
assert [e["name"] for e in doc[0]["entries"]] == ["c.txt"], doc' "$work/out" || fail "ls --json of several"

# The name ls and --json show for a Latin-1 name is taken back by cat.
run 0 tree --json "$edges" && latin=$(py -c '
import json, sys
print([e["name"] for e in json.load(open(sys.argv[1], encoding="utf-8"))["entries"] if e["name"].startswith("caf")][0])' "$work/out")
[ "$latin" = "café.txt" ] || fail "the Latin-1 name shows as $latin"
run 0 cat "$edges" "café.txt" && [ "$(cat "$work/out")" = latin ] || fail "cat by the name --json shows"
run 0 cat "$edges" 'caf[é].txt' && [ "$(cat "$work/out")" = latin ] || fail "a pattern against the name --json shows"
run 0 tree --paths "$edges" 'c*' --exclude 'café*' && [ "$(paste -sd, "$work/out")" = climb ] ||
  fail "--exclude of the name --json shows: $(paste -sd, "$work/out")"

# extract: path operands under their own names, pattern matches under their
# paths from the root; --exclude below both.
run 0 extract "$edges" lib/deep docs -C "$work/plain" --exclude b.md
[ "$(manifest "$work/plain" | cut -d' ' -f1,2 | paste -sd,)" = "deep d,deep/inner.txt f,docs d,docs/a.txt f,docs/sub d,docs/sub/c.txt f" ] ||
  fail "extract of paths: $(manifest "$work/plain" | paste -sd,)"
run 0 extract "$edges" '**/*.txt' -C "$work/matched" --exclude usr/lib --exclude 'with*' --exclude 'caf*' --exclude 'a:*'
[ "$(manifest "$work/matched" | cut -d' ' -f1,2 | paste -sd,)" = "docs d,docs/a.txt f,docs/sub d,docs/sub/c.txt f,top.txt f" ] ||
  fail "extract of patterns: $(manifest "$work/matched" | paste -sd,)"
# sum names the same files the same way, so sha256sum checks them there.
run 0 sum "$edges" '**/*.txt' --exclude usr/lib --exclude 'with*' --exclude 'caf*' --exclude 'a:*' && cp "$work/out" "$work/matched.sums"
[ "$(cut -c67- "$work/matched.sums" | paste -sd,)" = "docs/a.txt,docs/sub/c.txt,top.txt" ] &&
  (cd "$work/matched" && sha256sum -c --quiet "$work/matched.sums") || fail "sum of patterns: $(cat "$work/matched.sums")"

# sum shows progress as extract does: here always, on a terminal once it
# takes a while.
run 0 sum --progress "$edges" docs && grep -q 'summing: 3 of 3 files, 6 B of 6 B (100%)' "$work/err" ||
  fail "sum --progress: $(cat "$work/err")"

# "-": the image on standard input, from a file or through a pipe, whose
# copy is gone once the run ends.
if [ "$system" != Windows ]; then
  run 0 ls - docs <"$edges" && [ "$(paste -sd, "$work/out")" = "a.txt,b.md,sub/" ] || fail "ls - from a file"
  spool=$work/spool
  mkdir -p "$spool"
  # shellcheck disable=SC2002
  cat "$edges" | TMPDIR=$spool "$tool_exe" sum - docs >"$work/out" 2>"$work/err" &&
    [ "$(cut -c67- "$work/out" | paste -sd,)" = "docs/a.txt,docs/b.md,docs/sub/c.txt" ] ||
    fail "sum - through a pipe: $(cat "$work/err")"
  [ -z "$(ls -A "$spool")" ] || fail "the copy of standard input stays: $(ls -A "$spool")"
  # Nor while it is being made, so that an interruption leaves nothing.
  { cat "$edges"; sleep 3; } 2>/dev/null | TMPDIR=$spool "$tool_exe" ls - >/dev/null 2>&1 &
  reader=$!
  sleep 0.5
  [ -z "$(ls -A "$spool")" ] || fail "the copy of standard input has a name while it is made: $(ls -A "$spool")"
  kill -INT "$reader" 2>/dev/null || true
  status=0
  head -c 100000 /dev/zero | TMPDIR=$work/none "$tool_exe" ls - >/dev/null 2>"$work/err" || status=$?
  [ "$status" = 3 ] && grep -q "cannot make a copy of standard input in $work/none" "$work/err" ||
    fail "no place for the copy: $status $(cat "$work/err")"
  # No room: a file system of 64 KiB, where this machine lets one be mounted.
  small=$work/small
  mkdir -p "$small"
  if mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
    status=0
    # shellcheck disable=SC2002
    cat "$edges" | TMPDIR=$small "$tool_exe" ls - >/dev/null 2>"$work/err" || status=$?
    umount "$small"
    [ "$status" = 3 ] && grep -q "no room in $small for a copy of the image on standard input" "$work/err" ||
      fail "no room for the copy: $status $(cat "$work/err")"
  fi
fi
finish
