# Sourced by the image scripts of this folder (make_all runs only *.sh):
# the Python they run and the helpers they share.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
# quiet CMD...: CMD without its chatter; run again aloud when it fails, so
# that the reason shows.
quiet() { "$@" >/dev/null 2>&1 || { "$@"; exit 1; }; }
# fill FILE SIZE SEED: SIZE bytes drawn from SEED, the same on every run.
fill() {
  "$py" -c 'import random, sys; open(sys.argv[1], "wb").write(random.Random(int(sys.argv[3])).randbytes(int(sys.argv[2])))' \
    "$1" "$2" "$3"
}
