"""Read optical-disc images (UDF, ISO 9660 with Joliet and Rock Ridge, El
Torito) without mounting them.

    import dvd_image

    with dvd_image.open("disc.iso") as disc:
        tree = disc.tree()                  # UDF, else Rock Ridge, Joliet, ISO 9660
        for dirpath, dirnames, filenames in tree.walk():
            ...
        with tree.open("docs/guide.txt") as f:
            data = f.read()

Errors are dvd_image.Error or one of its subclasses, each carrying the
library's one-line reason.
"""
from __future__ import annotations

import ctypes
import os
from typing import TYPE_CHECKING

if TYPE_CHECKING:  # the hints cost no import at run time
    from typing import BinaryIO, Optional, Union

    ImageArg = Union[str, bytes, os.PathLike[str], bytearray, memoryview, BinaryIO]

from . import _native
from ._disc import BootEntry, Disc, EntryFile, Stat, Track, Tree, TreeInfo
from ._errors import DamagedError, Error, NotADirectory, NotAnImageError, NotFoundError, NotServedError, check

__all__ = ["open", "Disc", "Tree", "Stat", "TreeInfo", "BootEntry", "Track", "EntryFile", "Error",
           "NotAnImageError", "NotFoundError", "NotADirectory", "NotServedError", "DamagedError",
           "library_version", "__version__"]


def library_version() -> str:
    """The version of the dvd_disc library in use."""
    return _native.lib.dvd_disc_version().decode()


__version__ = library_version()



def _options(fs: Optional[str], session: Optional[int], track: Optional[int], sector: Optional[int],
             deleted: bool) -> "_native.Options":
    options = _native.Options()
    _native.lib.dvd_disc_options_init(ctypes.byref(options))
    key = fs or "auto"
    if key not in _native.TREE_KINDS:
        raise ValueError("no tree kind %r (auto, udf, rockridge, joliet, iso9660)" % fs)
    options.tree = _native.TREE_KINDS.index(key)
    for name, value in (("session", session), ("track", track)):
        if value is not None:
            if value < 1:
                raise ValueError("%s counts from 1" % name)
            setattr(options, name, value)
    if sector is not None:
        options.sector = sector
    options.deleted = bool(deleted)
    return options


class _Served:
    """The read callbacks over bytes in memory or a binary file object."""

    def __init__(self, image) -> None:
        import threading
        self._lock = threading.Lock()
        self._file = None
        self._fd = None
        if isinstance(image, (bytes, bytearray, memoryview)):
            view = memoryview(image).cast("B")
            self._memory = (ctypes.c_char * len(view)).from_buffer_copy(view) if view.readonly \
                else (ctypes.c_char * len(view)).from_buffer(view)
            self.size = len(view)
            self._base = ctypes.addressof(self._memory)
        else:
            self._memory = None
            self._file = image
            try:
                self._fd = image.fileno()
                if not hasattr(os, "pread"):
                    self._fd = None
            except (AttributeError, OSError, ValueError):
                self._fd = None
            self.size = image.seek(0, os.SEEK_END)
        self.read = _native.READ_CALLBACK(self._read)
        self.close = _native.CLOSE_CALLBACK(0)

    def _read(self, context, offset, buffer, count) -> int:
        try:
            if self._memory is not None:
                ctypes.memmove(buffer, self._base + offset, count)
                return count
            if self._fd is not None:
                data = os.pread(self._fd, count, offset)
            else:
                with self._lock:
                    self._file.seek(offset)
                    data = self._file.read(count)
            ctypes.memmove(buffer, data, len(data))
            return len(data)
        except Exception:
            return -1


def open(image: ImageArg, fs: Optional[str] = None, session: Optional[int] = None, track: Optional[int] = None,
         sector: Optional[int] = None, deleted: bool = False) -> Disc:
    """Opens an image: a path, bytes in memory, or a binary file object
    that seeks. fs picks the tree disc.tree() gives ("udf", "rockridge",
    "joliet", "iso9660"; None for the first served of those); session,
    track and sector pick what to read of a multi-session or multi-track
    disc; deleted serves UDF entries marked deleted.

    Raises FileNotFoundError for a missing file, NotAnImageError where it
    holds no UDF or ISO 9660 file system, Error otherwise."""
    options = _options(fs, session, track, sector, deleted)
    handle = ctypes.c_void_p()
    if isinstance(image, (str, os.PathLike)) and not isinstance(image, (bytes, bytearray)):
        path = os.fspath(image)
        if not os.path.exists(path):
            raise FileNotFoundError(2, "no such file", path)
        check(_native.lib.dvd_disc_open(os.fsencode(path) if os.name != "nt" else path.encode("utf-8"),
                                        ctypes.byref(options), ctypes.byref(handle)))
        return Disc(handle.value, path=path, session=session)
    served = _Served(image)
    source = _native.Source(None, served.size, served.read, served.close)
    check(_native.lib.dvd_disc_open_source(ctypes.byref(source), ctypes.byref(options), ctypes.byref(handle)))
    return Disc(handle.value, keep=served, session=session)
