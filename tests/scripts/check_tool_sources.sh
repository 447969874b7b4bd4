#!/usr/bin/env bash
# dvd-image over images in other sector formats and with several sessions:
# a bare raw .bin lists, sums and extracts as its 2048-byte twin; a plain
# two-session image reads its last session by default and its first with
# --session 1; a damaged sector is served, named with its file and block,
# and ends with status 1; what the disc lacks is refused with status 3.
source "$(dirname "$0")/tool_common.sh"

twin=$images/source-tree.iso
[ -e "$twin" ] || { echo "FAIL: $twin is not made" >&2; exit 1; }
run 0 sum "$twin" && cp "$work/out" "$work/twin.sum"
run 0 tree --paths "$twin" && cp "$work/out" "$work/twin.tree"
run 0 extract "$twin" -C "$work/twin" --no-progress
for raw in mode1 form1 2336 sub; do
  bin=$images/source-tree-$raw.bin
  run 0 sum "$bin" && cmp -s "$work/out" "$work/twin.sum" || fail "sum of the $raw image differs from its twin's"
  run 0 tree --paths "$bin" && cmp -s "$work/out" "$work/twin.tree" || fail "tree of the $raw image differs"
  run 0 extract "$bin" -C "$work/$raw" --no-progress
  [ "$(manifest "$work/$raw")" = "$(manifest "$work/twin")" ] || fail "extract of the $raw image differs"
  diff -r "$work/$raw" "$work/twin" >/dev/null || fail "extracted bytes of the $raw image differ"
done
run 0 info "$images/source-tree-sub.bin" &&
  grep -q '^  track 1: mode1, 2352+96-byte sectors, session 1, blocks 0-' "$work/out" ||
  fail "info of a raw image with subchannel: $(cat "$work/out")"

two=$images/source-2session.iso
run 0 ls "$two" && [ "$(cat "$work/out")" = "$(printf 'one.txt\ntwo.txt')" ] || fail "ls of session 2: $(cat "$work/out")"
run 0 ls --session 1 "$two" && [ "$(cat "$work/out")" = "one.txt" ] || fail "ls --session 1: $(cat "$work/out")"
run 0 ls --track 1 "$two" && [ "$(cat "$work/out")" = "one.txt" ] || fail "ls --track 1: $(cat "$work/out")"
run 0 info "$two" && grep -q '^Sessions: *2$' "$work/out" && grep -q 'session 2, .*, read$' "$work/out" ||
  fail "info of two sessions: $(cat "$work/out")"
run 0 info --json "$two" && py -c '
import json, sys
i = json.load(open(sys.argv[1]))
assert i["readSession"] == 2 and [t["session"] for t in i["tracks"]] == [1, 2], i
' "$work/out" || fail "info --json of two sessions: $(cat "$work/out")"
start=$(cat "$images/source-track2.start")
run 0 cat --sector "$start" "$images/source-track2.iso" two.txt && [ "$(cat "$work/out")" = "second session" ] ||
  fail "cat --sector $start of a copied track: $(cat "$work/out")"

# status | what standard error says | arguments (split on spaces)
cases="
3|the disc has no session 3|ls --session 3 $two
3|the disc has no track 7|ls --track 7 $two
2|--session takes a number from 1|ls --session 0 $two
2|--sector takes a number|ls --sector x $two
2|--as-host reads the image as the exports do|ls --as-host --session 1 $two
4|track 1 is a data track|track $twin 1 -o -
"
while IFS='|' read -r want says words; do
  [ -n "$want" ] || continue
  # shellcheck disable=SC2086
  run "$want" $words || continue
  grep -qF -- "$says" "$work/err" || fail "dvd-image $words: stderr lacks \"$says\": $(cat "$work/err")"
done <<<"$cases"

# A damaged sector in big.bin's data: its bytes as stored, its block named.
bad=$work/damaged.bin
cp "$images/source-tree-mode1.bin" "$bad"
block=$(block_of_big_bin "$bad")
printf '\x55' | dd of="$bad" bs=1 seek=$((block * 2352 + 16 + 100)) conv=notrunc status=none
run 1 cat "$bad" docs/big.bin
grep -qF "big.bin': damaged sector at block $block" "$work/err" || fail "cat of a damaged sector: $(cat "$work/err")"
[ "$(wc -c <"$work/out")" = 1024000 ] || fail "cat of a damaged sector gave $(wc -c <"$work/out") bytes"
cp "$work/out" "$work/damaged-cat"
cmp -s "$work/damaged-cat" "$work/twin/docs/big.bin" && fail "the damaged byte was not served as stored"
run 1 extract "$bad" -C "$work/bad" --no-progress
grep -qF "damaged sector at block $block" "$work/err" || fail "extract of a damaged sector: $(cat "$work/err")"
cmp -s "$work/bad/docs/big.bin" "$work/damaged-cat" || fail "extract and cat of a damaged file differ"
run 0 cat "$bad" hello.txt

# An SVCD's MPEG file, extracted from the bare .bin, is what vcdxrip takes
# out of the disc: its Form 2 sectors' 2324-byte payloads.
if [ -e "$images/source-svcd.mpg" ]; then
  run 0 extract "$images/source-svcd.bin" MPEG2 -C "$work/svcd" --no-progress
  cmp -s "$work/svcd/MPEG2/AVSEQ01.MPG" "$images/source-svcd.mpg" || fail "the SVCD's MPEG file differs from vcdxrip's"
fi

# Audio tracks, where a cue sheet is read: a data track and two audio
# tracks of three seconds, the second stored big-endian (MOTOROLA); and a
# disc of audio only.
cp "$images/source-tree-mode1.bin" "$work/data.bin"
py -c '
import math, struct, sys
pcm = b"".join(struct.pack("<hh", v, -v) for v in (int(9000 * math.sin(i / 7.0)) for i in range(3 * 75 * 588)))
open(sys.argv[1] + "/le.bin", "wb").write(pcm)
open(sys.argv[1] + "/be.bin", "wb").write(bytes(b for i in range(0, len(pcm), 2) for b in (pcm[i + 1], pcm[i])))
' "$work"
printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE "le.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\nFILE "be.bin" MOTOROLA\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n' >"$work/mixed.cue"
printf 'FILE "le.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$work/audio.cue"
if tool info "$work/mixed.cue" 2>/dev/null | grep -q '^  track 3: audio'; then
  run 0 info "$work/mixed.cue" && grep -q '^  track 2: audio, 2352-byte sectors, session 1, .* (225 sectors, 0:03)$' "$work/out" ||
    fail "info of an enhanced CD: $(cat "$work/out")"
  run 0 track "$work/mixed.cue" 2 -o "$work/t2.wav"
  run 0 track "$work/mixed.cue" 3 -o "$work/t3.wav"
  cmp -s "$work/t2.wav" "$work/t3.wav" || fail "a MOTOROLA track's WAV differs from the same samples stored little-endian"
  [ "$(head -c 4 "$work/t2.wav")" = RIFF ] && [ "$(wc -c <"$work/t2.wav")" = $((44 + 225 * 2352)) ] ||
    fail "track 2's WAV: $(wc -c <"$work/t2.wav") bytes"
  if command -v soxi >/dev/null 2>&1 && [ "$system" = Linux ]; then
    [ "$(soxi -D "$work/t2.wav")" = 3.000000 ] || fail "soxi reads track 2 as $(soxi -D "$work/t2.wav") s"
  fi
  run 0 ls "$work/mixed.cue" && grep -q '^hello.txt$' "$work/out" || fail "ls of an enhanced CD: $(cat "$work/out")"
  run 0 info "$work/audio.cue" && grep -q 'audio tracks only' "$work/out" || fail "info of an audio CD: $(cat "$work/out")"
  run 3 ls "$work/audio.cue" && grep -qF "the disc holds audio tracks only, no file system" "$work/err" ||
    fail "ls of an audio CD: $(cat "$work/err")"
  run 4 track "$work/mixed.cue" 1 -o - && grep -qF "track 1 is a data track" "$work/err" ||
    fail "track of a data track: $(cat "$work/err")"
  if [ "$system" = Linux ] && [ -e /dev/fuse ] && command -v fusermount3 >/dev/null 2>&1; then
    mkdir -p "$work/amnt"
    if run 0 mount --tracks "$work/mixed.cue" "$work/amnt"; then
      cmp -s "$work/amnt/tracks/track02.wav" "$work/t2.wav" || fail "the mount's track02.wav differs from track's"
      [ -e "$work/amnt/hello.txt" ] || fail "mount --tracks left the files out"
      tool umount "$work/amnt" >/dev/null 2>&1 || fusermount3 -u "$work/amnt"
    fi
  fi
fi

# The mount takes the same choice.
if [ "$system" = Linux ] && [ -e /dev/fuse ] && command -v fusermount3 >/dev/null 2>&1; then
  mkdir "$work/mnt"
  if run 0 mount --session 1 "$two" "$work/mnt"; then
    [ "$(ls "$work/mnt")" = "one.txt" ] || fail "mount --session 1 shows: $(ls "$work/mnt")"
    tool umount "$work/mnt" >/dev/null 2>&1 || fusermount3 -u "$work/mnt"
  fi
  run 3 mount --tracks "$two" "$work/mnt" && grep -qF "the disc has no audio track" "$work/err" ||
    fail "mount --tracks of a data disc: $(cat "$work/err")"
fi

finish
