#!/usr/bin/env bash
# What extract restores and ls -l shows beyond files and links: FIFOs,
# devices, owners and the setuid, setgid and sticky bits (-p,
# --same-owner); link counts, device numbers and the modes of trees that
# record none; the temporaries of a killed run; boot files; and the bash
# completion.
source "$(dirname "$0")/tool_common.sh"
completion=$(cd "$(dirname "$0")/../../tools" && pwd)/dvd-image.bash-completion

edges=$images/tool-edges.iso
plain=$images/tool-plain.iso
root=no
[ "$system" != Windows ] && [ "$(id -u)" = 0 ] && root=yes

# ls -l: device numbers, a FIFO, the special bits; plain ISO 9660 with the
# modes extract and the mount give it.
run 0 ls -l "$edges"
while read -r pattern; do
  grep -Eq "$pattern" "$work/out" || fail "ls -l shows no line like $pattern: $(cat "$work/out")"
done <<'TABLE'
^prw-r--r-- +1 - +0 2022-02-02 02:02:02 fifo$
^-rwsr-xr-x +1 - +10 .* setuid\.sh$
^drwxrwsr-x +1 - +- .* shared/$
^drwxrwxrwt +1 - +- .* tmp/$
TABLE
if [ "$root" = yes ]; then
  grep -Eq '^crw-r--r-- +1 - +1, 3 .* null$' "$work/out" && grep -Eq '^brw-r--r-- +1 - +7, 0 .* loop7$' "$work/out" ||
    fail "ls -l shows no device numbers: $(cat "$work/out")"
  run 0 ls --json "$edges" && py -c '
import json, sys
devices = {e["name"]: (e["type"], e["major"], e["minor"]) for e in json.load(open(sys.argv[1]))["entries"] if "major" in e}
assert devices == {"null": ("chardevice", 1, 3), "loop7": ("blockdevice", 7, 0)}, devices' "$work/out" ||
    fail "ls --json gives no device numbers"
fi
run 0 ls -l "$plain" && grep -Eq '^dr-xr-xr-x +3 - +- .* DOCS/$' "$work/out" &&
  grep -Eq '^-r--r--r-- +1 - +15 .* README.TXT$' "$work/out" && ! grep -q '?' "$work/out" || fail "ls -l of plain ISO 9660: $(cat "$work/out")"
run 0 extract "$plain" DOCS README.TXT -C "$work/plain"
if [ "$system" != Windows ]; then
  [ "$(stat -c %a "$work/plain/README.TXT")" = 444 ] && [ "$(stat -c %a "$work/plain/DOCS")" = 755 ] ||
    fail "modes extracted from plain ISO 9660: $(stat -c '%a %n' "$work/plain/README.TXT" "$work/plain/DOCS")"
fi

# Without -p: no FIFO nor device, no special bits, each said.
run 0 extract "$edges" fifo setuid.sh shared -C "$work/bare"
[ ! -e "$work/bare/fifo" ] && grep -q "skipped '/fifo': a FIFO is not extracted" "$work/err" || fail "a FIFO without -p"
if [ "$system" != Windows ]; then
  [ "$(stat -c %a "$work/bare/setuid.sh") $(stat -c %a "$work/bare/shared")" = "755 775" ] ||
    fail "special bits without -p: $(stat -c '%a %n' "$work/bare/setuid.sh" "$work/bare/shared")"
  # With --preserve (-p and --same-owner): all of it; as root, devices and
  # owners too.
  run 0 extract "$edges" --preserve -C "$work/full"
  got=$(cd "$work/full" && stat -c '%n %F %a' fifo setuid.sh shared tmp | paste -sd,)
  [ "$got" = "fifo fifo 644,setuid.sh regular file 4755,shared directory 2775,tmp directory 1777" ] ||
    fail "extract -p: $got"
  if [ "$root" = yes ]; then
    got=$(cd "$work/full" && stat -c '%n %F %t,%T %u:%g' null loop7 docs/a.txt shared | paste -sd,)
    [ "$got" = "null character special file 1,3 0:0,loop7 block special file 7,0 0:0,docs/a.txt regular file 0,0 1234:5678,shared directory 0,0 1234:5678" ] ||
      fail "extract --preserve as root: $got"
    # Anyone else is told once that devices need root, and gets the rest.
    if command -v setpriv >/dev/null; then
      mkdir -p "$work/user"
      chmod o+x "$work"
      chown 65534:65534 "$work/user"
      status=0
      setpriv --reuid=65534 --regid=65534 --clear-groups "$tool_exe" extract "$edges" -p -C "$work/user" \
        >/dev/null 2>"$work/err" || status=$?
      [ "$status" = 1 ] && [ "$(grep -c 'device files are not made: that needs root' "$work/err")" = 1 ] &&
        [ -p "$work/user/fifo" ] && [ ! -e "$work/user/null" ] && [ ! -e "$work/user/loop7" ] ||
        fail "extract -p without root: $status $(cat "$work/err")"
    fi
  fi
fi

# The temporaries of a run that was killed go on the next run, and only
# theirs: the process 2147483000 is gone, this shell is not.
mkdir -p "$work/again/docs"
: >"$work/again/.dvd-image-2147483000-7.part"
: >"$work/again/docs/.dvd-image-2147483000-8.part"
alive=$work/again/.dvd-image-$$-1.part
[ "$system" = Windows ] && alive=""
[ -z "$alive" ] || : >"$alive"
run 0 extract "$edges" -C "$work/again" -f
[ -z "$(find "$work/again" -name '.dvd-image-2147483000-*')" ] && grep -q "removed 2 temporary files that a killed run left" "$work/err" &&
  { [ -z "$alive" ] || [ -e "$alive" ]; } || fail "leftovers: $(find "$work/again" -name '.dvd-*') $(cat "$work/err")"

# boot: the file that holds each image, and that whole file with --file.
run 0 boot --list "$edges" && grep -Eq '^ +0 +BIOS +no +yes .* 2048  /boot/isolinux.bin$' "$work/out" ||
  fail "boot --list: $(cat "$work/out")"
run 0 boot "$edges" -o "$work/load.bin" && [ "$(wc -c <"$work/load.bin")" = 2048 ] &&
  cmp -s "$work/load.bin" <(head -c 2048 "$images/tool-edges-boot.bin") || fail "boot -o: the load size"
run 0 boot "$edges" --file -o "$work/whole.bin" && cmp -s "$work/whole.bin" "$images/tool-edges-boot.bin" ||
  fail "boot --file: $(wc -c <"$work/whole.bin") bytes"
run 4 boot "$plain" --file --fs iso9660 --entry 3 || fail "boot --file of an entry that does not exist"

# bash completion: names with spaces quoted, a folder here after mount's
# image, -f and -o offered.
if [ "$system" != Windows ]; then
  complete_words() {
    PATH=$(dirname "$tool_exe"):$PATH bash -c '
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _dvd_image 2>/dev/null
      printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
  }
  mkdir -p "$work/here/mnt point"
  names=$images/tool-names-joliet.iso
  while IFS='|' read -r want words; do
    # shellcheck disable=SC2086
    got=$(cd "$work/here" && eval "complete_words $words" | paste -sd,)
    [ "$got" = "$want" ] || fail "completing $words: $got, not $want"
  done <<TABLE
A\\ long\\ name\\,\\ with\\ spaces\\ and\\ commas.txt|dvd-image cat "$names" A
Deep\\ Folder/Sub\\ Folder/|dvd-image ls "$names" 'Deep\\ Folder/'
mnt point|dvd-image mount "$names" mn
-f,--foreground,-o,--tracks,--fs,--session,--track,--sector,--help|dvd-image mount "$names" -
--file,--force,--fs|dvd-image boot "$names" --f
TABLE
fi
finish
