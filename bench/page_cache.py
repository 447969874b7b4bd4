"""The images' place in the page cache, the same for every run.

How an image came into the cache decides how large the kernel's pages of it
are: one just written by a mastering tool lies in 4 KiB pages, one read in
from disk mostly in 2 MiB ones, and a reader that maps the image pays per
page to map and give back. Each image is therefore dropped from the cache
and read back in, in order, before it is timed, whatever came before.
"""
import os

BLOCK = 1 << 20


def settle(path):
    """Drops the file's cached pages and reads it back in, front to back."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        buffer = bytearray(BLOCK)
        while os.readv(fd, [buffer]) == BLOCK:
            pass
    finally:
        os.close(fd)


def settle_images(folders):
    """Both images of each workload folder, as bench/generate names them."""
    for folder in folders:
        for image in ("iso.iso", "udf.iso"):
            settle(os.path.join(folder, image))
