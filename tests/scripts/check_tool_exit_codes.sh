#!/usr/bin/env bash
# One table of exit statuses for every command, mount included: the same
# image gives the same status and the same one-line message from each, and
# --help and the man page list the same codes.
source "$(dirname "$0")/tool_common.sh"

plain=$images/tool-plain.iso
head -c 300000 /dev/urandom >"$work/random.bin"
# A descriptor of a version no reader knows: the disc opens, no tree is served.
cp "$plain" "$work/version.iso"
printf '\x09' | dd of="$work/version.iso" bs=1 seek=$((16 * 2048 + 6)) conv=notrunc 2>/dev/null
mkdir "$work/mnt"

# Those that need a served tree; boot reads the catalog and verify reports
# a tree not served as a check that failed.
tree_commands="info ls tree cat sum extract"
have_mount=0
if [ "$system" != Windows ] && tool mount --help >/dev/null 2>&1; then
  have_mount=1
  tree_commands="$tree_commands mount"
fi
commands="$tree_commands boot verify"

# words COMMAND IMAGE [TREE]: the command line that reads IMAGE's root.
words() {
  local fs=${3:+--fs $3}
  case $1 in
    cat) echo "cat $2 README.TXT $fs" ;;
    extract) echo "extract $2 -C $work/x $fs" ;;
    boot) echo "boot $2 -o $work/boot.img $fs" ;;
    mount) echo "mount $2 $work/mnt $fs" ;;
    *) echo "$1 $2 $fs" ;;
  esac
}

# status | what standard error says | image | tree | commands
cases="
3|not a UDF or ISO 9660 disc image|$work/random.bin||$commands
3|cannot open image '$work/missing.iso'|$work/missing.iso||$commands
3|cannot read image '$work/version.iso': ISO 9660: unsupported descriptor version|$work/version.iso||$tree_commands
3|cannot read image '$plain': the image holds no UDF tree|$plain|udf|$tree_commands
"
while IFS='|' read -r status message image fs these; do
  [ -n "$status" ] || continue
  for command in $these; do
    # shellcheck disable=SC2046
    run "$status" $(words "$command" "$image" "$fs") || continue
    grep -qF -- "$message" "$work/err" || fail "$command $image: stderr lacks \"$message\": $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$command $image: not one line on stderr: $(cat "$work/err")"
    if grep -q 'ISO 9660: ISO 9660' "$work/err"; then fail "$command $image: a doubled prefix: $(cat "$work/err")"; fi
  done
done <<<"$cases"
[ ! -e "$work/x" ] || fail "a refused extract made its directory"
if [ "$have_mount" = 1 ] && mountpoint -q "$work/mnt" 2>/dev/null; then
  fusermount3 -u "$work/mnt"
  fail "a refused mount mounted"
fi

# verify names the tree once too.
run 1 verify "$work/version.iso" && grep -qx '  ISO 9660: not served: unsupported descriptor version' "$work/out" ||
  fail "verify of a disc without a served tree: $(cat "$work/out")"

# info still says what it found when it exits 3.
run 3 info "$work/version.iso" && grep -q '^  ISO 9660: not served: unsupported descriptor version$' "$work/out" ||
  fail "info of a disc without a served tree: $(cat "$work/out")"

# A path that is not there is 4 for every command that takes one.
for command in ls tree cat sum extract; do
  run 4 "$command" "$plain" NOPE || true
done

if [ "$have_mount" = 1 ]; then
  touch "$work/mnt/file"
  run 5 mount "$plain" "$work/mnt" && grep -q 'not an empty directory' "$work/err" || fail "mount over a file: $(cat "$work/err")"
  run 5 mount "$plain" "$work/missing-dir" || true
  run 1 umount "$work/mnt" || true
fi

run 2 help nosuch && grep -qF "unknown command 'nosuch'" "$work/err" || fail "help nosuch: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "help nosuch wrote to stdout"

# The overview's table and the man page's hold the same codes.
run 0 --help
sed -n '/^Exit status:/,$p' "$work/out" | grep -Eo '^  [0-9]+' | tr -d ' ' >"$work/help-codes"
man=$(dirname "$0")/../../tools/dvd-image.1
sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man" | sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' >"$work/man-codes"
[ -s "$work/help-codes" ] && cmp -s "$work/help-codes" "$work/man-codes" ||
  fail "--help lists codes $(tr '\n' ' ' <"$work/help-codes"), the man page $(tr '\n' ' ' <"$work/man-codes")"
finish
