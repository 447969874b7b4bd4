"""Discs, their trees and entries, over the C library."""
from __future__ import annotations

import ctypes
import datetime
import io
import os
from array import array
from dataclasses import dataclass
from typing import TYPE_CHECKING

if TYPE_CHECKING:  # the hints cost no import at run time
    from typing import Iterator, List, Optional, Tuple, Union

    PathType = Union[str, os.PathLike[str]]

from . import _native
from ._errors import Error, NotADirectory, NotFoundError, check

lib = _native.lib
_UTC = datetime.timezone.utc
_EPOCH = datetime.datetime(1970, 1, 1, tzinfo=_UTC)
_POINTER_CODE = "Q" if ctypes.sizeof(ctypes.c_void_p) == 8 else "I"
try:
    _new_bytes = ctypes.pythonapi.PyBytes_FromStringAndSize
    _new_bytes.restype = ctypes.py_object
    _new_bytes.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t]
    _bytes_at = ctypes.pythonapi.PyBytes_AsString
    _bytes_at.restype = ctypes.c_void_p
    _bytes_at.argtypes = [ctypes.py_object]
except AttributeError:  # an interpreter without CPython's C API
    _new_bytes = _bytes_at = None



def _text(raw: Optional[bytes]) -> str:
    return (raw or b"").decode("utf-8", "surrogateescape")


def _time(t: "_native.Time") -> Optional[datetime.datetime]:
    if not t.valid:
        return None
    try:
        return _EPOCH + datetime.timedelta(seconds=t.seconds, microseconds=t.nanoseconds // 1000)
    except OverflowError:
        return None


def _image_path(path: str) -> bytes:
    # Paths inside an image are UTF-8; names that came out with escapes go
    # back as the bytes they were.
    return os.fsdecode(path).encode("utf-8", "surrogateescape")


@dataclass(frozen=True)
class TreeInfo:
    """One tree of the image, served or refused (then reason says why)."""
    kind: str
    served: bool
    reason: str
    label: str
    revision: str
    volume_set: str
    application: str
    created: Optional[datetime.datetime]
    modified: Optional[datetime.datetime]
    entries: int


@dataclass(frozen=True)
class Stat:
    """What the image records of one entry. Times are aware UTC datetimes,
    or None where the disc records none; mode is the permission bits, and
    mode, uid and gid are None where the tree records none; device is
    (major, minor) for devices; deleted marks a UDF entry marked deleted
    (served when open() was given deleted=True)."""
    name: str
    kind: str
    size: int
    mtime: Optional[datetime.datetime]
    atime: Optional[datetime.datetime]
    ctime: Optional[datetime.datetime]
    birthtime: Optional[datetime.datetime]
    mode: Optional[int]
    uid: Optional[int]
    gid: Optional[int]
    nlink: int
    link_target: Optional[str]
    hidden: bool
    device: Optional[Tuple[int, int]]
    deleted: bool = False

    def is_dir(self) -> bool:
        return self.kind == "directory"

    def is_file(self) -> bool:
        return self.kind == "file"

    def is_symlink(self) -> bool:
        return self.kind == "symlink"


@dataclass(frozen=True)
class BootEntry:
    """An El Torito boot entry: index 0 is the default entry."""
    index: int
    section: int
    platform: int
    emulation: int
    bootable: bool
    load_segment: int
    system_type: int
    sector_count: int
    load_block: int
    size: int

    @property
    def platform_name(self) -> str:
        return {0: "BIOS", 1: "PowerPC", 2: "Mac", 0xEF: "UEFI"}.get(self.platform, "0x%02x" % self.platform)


@dataclass(frozen=True)
class Track:
    """A track of the disc: first_block is its first sector's address."""
    number: int
    session: int
    kind: str
    first_block: int
    length: int


class Disc:
    """An open image. Use it as a context manager, or close() it; the trees,
    entries and files reached through it fail once it is closed."""

    def __init__(self, handle: int, keep: object = None, path: Optional[str] = None,
                 session: Optional[int] = None) -> None:
        self._handle: Optional[int] = handle
        self._keep = keep  # what the read callbacks need while the disc lives
        self._path = path
        self._session = session
        self._trees = {}

    def close(self) -> None:
        """Frees the disc. Files opened from it must not be read after."""
        handle, self._handle = self._handle, None
        if handle:
            lib.dvd_disc_close(handle)
        self._keep = None

    def __enter__(self) -> "Disc":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    @property
    def closed(self) -> bool:
        return self._handle is None

    def _live(self) -> int:
        if self._handle is None:
            raise ValueError("the disc is closed")
        return self._handle

    @property
    def size(self) -> int:
        """The image's size in bytes."""
        return lib.dvd_disc_image_size(self._live())

    @property
    def trees(self) -> List[TreeInfo]:
        """Every tree found, served or not, in the order UDF, Rock Ridge,
        Joliet, ISO 9660."""
        handle = self._live()
        out = []
        info = _native.TreeInfo()
        for i in range(lib.dvd_disc_tree_count(handle)):
            check(lib.dvd_disc_tree_info_at(handle, i, ctypes.byref(info)))
            out.append(TreeInfo(_native.TREE_KINDS[info.kind], bool(info.served), _text(info.reason),
                                _text(info.label), _text(info.revision), _text(info.volume_set),
                                _text(info.application), _time(info.created), _time(info.modified),
                                info.entries))
        return out

    def tree(self, kind: Optional[str] = None) -> "Tree":
        """A served tree: "udf", "rockridge", "joliet" or "iso9660"; None for
        the one open() chose (UDF, else Rock Ridge, else Joliet, else ISO
        9660). Raises NotServedError with the tree's reason otherwise."""
        key = kind or "auto"
        if key not in _native.TREE_KINDS:
            raise ValueError("no tree kind %r (udf, rockridge, joliet, iso9660)" % kind)
        found = self._trees.get(key)
        if found is None:
            out = ctypes.c_void_p()
            check(lib.dvd_disc_get_tree(self._live(), _native.TREE_KINDS.index(key), ctypes.byref(out)))
            found = self._trees[key] = Tree(self, out.value)
        return found

    @property
    def boot_entries(self) -> List[BootEntry]:
        """The El Torito catalog's entries; empty when there is none."""
        handle = self._live()
        entry = _native.BootEntry()
        out = []
        for i in range(lib.dvd_disc_boot_count(handle)):
            check(lib.dvd_disc_boot_entry_at(handle, i, ctypes.byref(entry)))
            out.append(BootEntry(entry.index, entry.section, entry.platform, entry.emulation, bool(entry.bootable),
                                 entry.load_segment, entry.system_type, entry.sector_count, entry.load_block,
                                 entry.size))
        return out

    @property
    def boot_reason(self) -> str:
        """Why the boot catalog was not read; "" when it is fine or absent."""
        return _text(lib.dvd_disc_boot_reason(self._live()))

    def read_boot(self, entry: Union[BootEntry, int]) -> bytes:
        """The bytes of a boot entry's image."""
        index = entry.index if isinstance(entry, BootEntry) else int(entry)
        entries = self.boot_entries
        if not 0 <= index < len(entries):
            raise Error("no boot entry %d" % index)
        data = ctypes.create_string_buffer(entries[index].size)
        done = ctypes.c_size_t()
        check(lib.dvd_disc_read_boot(self._live(), index, 0, data, len(data), ctypes.byref(done)))
        return data.raw[:done.value]

    @property
    def tracks(self) -> List[Track]:
        """The disc's tracks as its container records them; a bare image
        is one data track over all its blocks."""
        handle = self._live()
        track = _native.Track()
        out = []
        for i in range(lib.dvd_disc_track_count(handle)):
            check(lib.dvd_disc_track_at(handle, i, ctypes.byref(track)))
            out.append(Track(track.number, track.session, _native.TRACK_KINDS[track.kind], track.first_block,
                             track.length))
        return out


class Tree:
    """One served tree. Paths are '/'-joined from the root ("" is the
    root); symbolic links are never followed."""

    def __init__(self, disc: Disc, handle: int) -> None:
        self._disc = disc
        self._handle = handle
        self.kind: str = _native.TREE_KINDS[lib.dvd_disc_tree_kind_of(handle)]

    def __repr__(self) -> str:
        return "<dvd_image.Tree %s>" % self.kind

    def _live(self) -> int:
        self._disc._live()
        return self._handle

    def _find(self, path: PathType) -> int:
        out = ctypes.c_uint32()
        check(lib.dvd_disc_find(self._live(), _image_path(path), ctypes.byref(out)))
        return out.value

    def _entry(self, ident: int) -> "_native.Entry":
        entry = _native.Entry()
        check(lib.dvd_disc_stat(self._live(), ident, ctypes.byref(entry)))
        return entry

    def _list(self, ident: int) -> Tuple[List[str], bytes, "array"]:
        """Names, kinds and ids of a directory's children, in one call."""
        listing = ctypes.POINTER(_native.Listing)()
        check(lib.dvd_disc_list(self._live(), ident, ctypes.byref(listing)))
        try:
            lst = listing.contents
            n = lst.count
            if n == 0:
                return [], b"", array("I")
            blob = ctypes.string_at(lst.names_blob, lst.names_size)
            if blob.count(b"\0") == n:
                names = blob.decode("utf-8", "surrogateescape").split("\0")
                names.pop()
            else:
                # A name that holds a NUL: cut by where each name starts.
                starts = array(_POINTER_CODE, ctypes.string_at(lst.names, n * ctypes.sizeof(ctypes.c_void_p)))
                base = lst.names_blob
                cuts = [s - base for s in starts] + [lst.names_size]
                names = [blob[cuts[i]:cuts[i + 1] - 1].decode("utf-8", "surrogateescape") for i in range(n)]
            kinds = ctypes.string_at(lst.kinds, n)
            ids = array("I", ctypes.string_at(lst.ids, 4 * n))
            return names, kinds, ids
        finally:
            lib.dvd_disc_listing_free(listing)

    def exists(self, path: PathType) -> bool:
        """Whether path names an entry (links are not followed)."""
        try:
            self._find(path)
            return True
        except NotFoundError:
            return False

    def stat(self, path: PathType) -> Stat:
        """What the image records of the entry at path."""
        e = self._entry(self._find(path))
        name = ctypes.string_at(e.name, e.name_size).decode("utf-8", "surrogateescape") if e.name_size else ""
        kind = _native.ENTRY_KINDS[e.kind]
        device = (e.device >> 32, e.device & 0xFFFFFFFF) if kind in ("block-device", "char-device") else None
        return Stat(name, kind, e.size, _time(e.modified), _time(e.accessed), _time(e.changed), _time(e.created),
                    e.mode if e.has_mode else None, e.uid if e.has_owner else None,
                    e.gid if e.has_owner else None, e.links, _text(e.link_target) if kind == "symlink" else None,
                    bool(e.hidden), device, bool(e.deleted))

    def listdir(self, path: PathType = "") -> List[str]:
        """The names in a directory, in recorded order."""
        return self._list(self._find(path))[0]

    def walk(self, top: PathType = "", topdown: bool = True) -> Iterator[Tuple[str, List[str], List[str]]]:
        """As os.walk: (dirpath, dirnames, filenames) for each directory from
        top, dirpath '/'-joined and relative ('' for the root). Top-down,
        dirnames may be pruned in place. Links are listed as files and never
        followed."""
        start = os.fsdecode(top).strip("/")
        stack = [(start, self._find(start), None)]
        directory = _native.ENTRY_KINDS.index("directory")
        while stack:
            path, ident, names = stack.pop()
            if names is not None:  # bottom-up: the directory after its subtree
                yield path, names[0], names[1]
                continue
            try:
                listed, kinds, ids = self._list(ident)
            except NotADirectory:
                if path == start:
                    raise
                continue
            dirs, files, dir_ids = [], [], []
            for name, kind, child in zip(listed, kinds, ids):
                if kind == directory:
                    dirs.append(name)
                    dir_ids.append(child)
                else:
                    files.append(name)
            if topdown:
                shown = list(dirs)
                yield path, dirs, files
                if dirs != shown:
                    by_name = dict(zip(shown, dir_ids))
                    dir_ids = [by_name[d] for d in dirs if d in by_name]
                    shown = [d for d in dirs if d in by_name]
                prefix = path + "/" if path else ""
                for name, child in zip(reversed(shown), reversed(dir_ids)):
                    stack.append((prefix + name, child, None))
            else:
                stack.append((path, ident, (dirs, files)))
                prefix = path + "/" if path else ""
                for name, child in zip(reversed(dirs), reversed(dir_ids)):
                    stack.append((prefix + name, child, None))

    def open(self, path: PathType, buffering: int = 256 << 10) -> io.BufferedReader:
        """The file at path as a binary, seekable, read-only file object
        (shutil.copyfileobj, tarfile, hashlib.file_digest read it)."""
        ident = self._find(path)
        e = self._entry(ident)
        kind = _native.ENTRY_KINDS[e.kind]
        if kind == "directory":
            raise IsADirectoryError("%r is a directory" % os.fsdecode(path))
        raw = EntryFile(self, ident, e.size, os.fsdecode(path))
        return io.BufferedReader(raw, buffer_size=max(1, buffering))

    def read(self, path: PathType) -> bytes:
        """The whole file at path."""
        with self.open(path) as f:
            return f.read()

    def extract(self, path: PathType = "", dest: PathType = ".", force: bool = False) -> None:
        """Copies the entry at path (a file, or a directory and everything
        below it; the whole tree for "") into the directory dest, with the
        dvd-image tool's rules: nothing is written outside dest, unsafe names
        are skipped or replaced, links in dest are never followed, no file
        is left partly written, nothing is replaced unless force is set.
        Raises Error with the tool's last lines when anything was skipped or
        failed (the rest is written), NotFoundError when path names nothing;
        needs an image opened by path and the dvd-image tool."""
        from ._extract import extract
        extract(self._disc, self, os.fsdecode(path), os.fspath(dest), force)


class EntryFile(io.RawIOBase):
    """The bytes of one file of a tree, read by position: each read is one
    call into the library, without a shared position, so files opened on
    the same entry in many threads do not disturb each other."""

    def __init__(self, tree: Tree, ident: int, size: int, name: str) -> None:
        super().__init__()
        self._tree = tree
        self._id = ident
        self._size = size
        self._position = 0
        self.name = name

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def tell(self) -> int:
        return self._position

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        if whence == io.SEEK_SET:
            position = offset
        elif whence == io.SEEK_CUR:
            position = self._position + offset
        elif whence == io.SEEK_END:
            position = self._size + offset
        else:
            raise ValueError("invalid whence (%r)" % whence)
        if position < 0:
            raise OSError(22, "negative seek position %d" % position)
        self._position = position
        return position

    def readinto(self, buffer) -> int:
        if self.closed:
            raise ValueError("I/O operation on closed file")
        view = memoryview(buffer).cast("B")
        count = min(len(view), max(0, self._size - self._position))
        if count == 0:
            return 0
        target = (ctypes.c_char * count).from_buffer(view)
        done = ctypes.c_size_t()
        check(lib.dvd_disc_read(self._tree._live(), self._id, self._position, target, count, ctypes.byref(done)))
        self._position += done.value
        return done.value

    def read(self, size: int = -1) -> bytes:
        if self.closed:
            raise ValueError("I/O operation on closed file")
        rest = max(0, self._size - self._position)
        count = rest if size is None or size < 0 else min(size, rest)
        if count == 0:
            return b""
        if _new_bytes is None:
            return super().read(count)
        # A new bytes object filled in place before anyone sees it, as the
        # C API allows: the bytes are copied once, from the image.
        data = _new_bytes(None, count)
        done = ctypes.c_size_t()
        check(lib.dvd_disc_read(self._tree._live(), self._id, self._position, _bytes_at(data), count,
                                ctypes.byref(done)))
        self._position += done.value
        return data if done.value == count else data[:done.value]

    def readall(self) -> bytes:
        return self.read(-1)

    @property
    def size(self) -> int:
        return self._size
