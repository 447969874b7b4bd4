"""Writes <tree>.manifest: one line per entry below the root, sorted by
path: kind (D or F), size, FNV-1a 64 of the bytes, mtime (Unix seconds)
and the path with '/' separators, tab-separated, in UTF-8."""
import os
import sys


def fnv1a(path):
    h = 0xCBF29CE484222325
    with open(path, "rb") as f:
        for b in f.read():
            h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


root = sys.argv[1]
lines = []
for folder, dirs, files in os.walk(root):
    for name in dirs + files:
        full = os.path.join(folder, name)
        rel = os.path.relpath(full, root).replace(os.sep, "/")
        st = os.stat(full)
        if os.path.isfile(full):
            lines.append("F\t%d\t%016x\t%d\t%s" % (st.st_size, fnv1a(full), int(st.st_mtime), rel))
        else:
            lines.append("D\t0\t0\t%d\t%s" % (int(st.st_mtime), rel))
with open(root + ".manifest", "w", encoding="utf-8", newline="\n") as out:
    out.write("".join(line + "\n" for line in sorted(lines)))
