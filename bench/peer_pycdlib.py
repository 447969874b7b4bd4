#!/usr/bin/python3
"""pycdlib as a peer tool: list, extract or cat one side of an image.

Usage: peer_pycdlib.py list    SIDE IMAGE
       peer_pycdlib.py extract SIDE IMAGE DIR
       peer_pycdlib.py cat     SIDE IMAGE PATH
SIDE is joliet, rr or udf. Listing prints one path per line, without the
leading slash.
"""
import os
import sys

import pycdlib


def walk(iso, side):
    for root, dirs, files in iso.walk(**{side + "_path": "/"}):
        for name in dirs:
            yield root, name, True
        for name in files:
            yield root, name, False


def join(root, name):
    return (root.rstrip("/") + "/" + name).lstrip("/")


def list_side(iso, side):
    out = sys.stdout
    for root, name, _ in walk(iso, side):
        out.write(join(root, name) + "\n")


def extract_side(iso, side, target):
    for root, name, is_dir in walk(iso, side):
        relative = join(root, name)
        local = os.path.join(target, relative)
        if is_dir:
            os.makedirs(local, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(local), exist_ok=True)
        with open(local, "wb") as out:
            iso.get_file_from_iso_fp(out, **{side + "_path": "/" + relative})


def cat_side(iso, side, path):
    iso.get_file_from_iso_fp(sys.stdout.buffer, **{side + "_path": "/" + path.lstrip("/")})


def main(argv):
    command, side, image = argv[0], argv[1], argv[2]
    iso = pycdlib.PyCdlib()
    iso.open(image)
    if command == "list":
        list_side(iso, side)
    elif command == "extract":
        extract_side(iso, side, argv[3])
    elif command == "cat":
        cat_side(iso, side, argv[3])
    else:
        raise SystemExit(__doc__)
    iso.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
