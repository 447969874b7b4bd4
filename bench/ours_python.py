#!/usr/bin/python3
"""The dvd_image Python package as a row beside pycdlib: list or cat one
side of an image, as peer_pycdlib.py does, through the package's walk and
file objects.

Usage: ours_python.py list SIDE IMAGE
       ours_python.py cat  SIDE IMAGE PATH
SIDE is joliet, rr or udf. The package comes from the source tree and the
library from $DVD_DISC_LIBRARY (bench/compare points it at the build).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))
import dvd_image  # noqa: E402

SIDES = {"joliet": "joliet", "rr": "rockridge", "udf": "udf"}


def main(argv):
    command, side, image = argv[0], SIDES[argv[1]], argv[2]
    with dvd_image.open(image) as disc:
        tree = disc.tree(side)
        if command == "list":
            out = []
            for dirpath, dirnames, filenames in tree.walk():
                prefix = dirpath + "/" if dirpath else ""
                out.extend(prefix + name for name in dirnames)
                out.extend(prefix + name for name in filenames)
            out.append("")
            sys.stdout.buffer.write("\n".join(out).encode("utf-8", "surrogateescape"))
        elif command == "cat":
            # As a program that cares for speed reads: into one buffer, again.
            buffer = bytearray(1 << 20)
            view = memoryview(buffer)
            out = sys.stdout.buffer
            with tree.open(argv[3], buffering=0) as f:
                while True:
                    n = f.readinto(buffer)
                    if not n:
                        break
                    out.write(view[:n])
        else:
            raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
