"""The C library (libdvd_disc.so, dvd_disc.dll) through ctypes.

Found, in this order, at $DVD_DISC_LIBRARY, where cmake --install put it
beside this package (_location.py), and by the system's library search.
ctypes lets go of the GIL for each call, so reads in threads overlap.
"""
import ctypes
import os
import sys

OK = 0
ERROR_ARGUMENT = 1
ERROR_CANNOT_OPEN = 2
ERROR_NOT_AN_IMAGE = 3
ERROR_NOT_SERVED = 4
ERROR_NOT_FOUND = 5
ERROR_NOT_A_DIRECTORY = 6
ERROR_DAMAGED = 7
ERROR_NO_MEMORY = 8

TREE_KINDS = ("auto", "udf", "rockridge", "joliet", "iso9660")
ENTRY_KINDS = ("directory", "file", "symlink", "block-device", "char-device", "fifo", "socket")
TRACK_KINDS = ("audio", "mode1", "mode2", "mode2-form1", "mode2-form2")
NO_ENTRY = 0xFFFFFFFF


class Time(ctypes.Structure):
    _fields_ = [("seconds", ctypes.c_int64), ("nanoseconds", ctypes.c_uint32), ("valid", ctypes.c_int32)]


class Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("tree", ctypes.c_int), ("session", ctypes.c_uint32),
                ("track", ctypes.c_uint32), ("sector", ctypes.c_int64), ("deleted", ctypes.c_int32)]


READ_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int64, ctypes.c_void_p, ctypes.c_uint64, ctypes.c_void_p, ctypes.c_size_t)
CLOSE_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


class Source(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("size", ctypes.c_uint64), ("read", READ_CALLBACK),
                ("close", CLOSE_CALLBACK)]


class TreeInfo(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("served", ctypes.c_int32), ("reason", ctypes.c_char_p),
                ("label", ctypes.c_char_p), ("revision", ctypes.c_char_p), ("volume_set", ctypes.c_char_p),
                ("application", ctypes.c_char_p), ("created", Time), ("modified", Time),
                ("entries", ctypes.c_uint64)]


class Entry(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("parent", ctypes.c_uint32), ("kind", ctypes.c_int),
                ("name", ctypes.c_void_p), ("name_size", ctypes.c_size_t), ("size", ctypes.c_uint64),
                ("modified", Time), ("accessed", Time), ("changed", Time), ("created", Time),
                ("mode", ctypes.c_uint32), ("uid", ctypes.c_uint32), ("gid", ctypes.c_uint32),
                ("links", ctypes.c_uint32), ("device", ctypes.c_uint64), ("link_target", ctypes.c_char_p),
                ("data_key", ctypes.c_uint64), ("child_count", ctypes.c_uint32), ("has_mode", ctypes.c_int32),
                ("has_owner", ctypes.c_int32), ("hidden", ctypes.c_int32),
                ("deleted", ctypes.c_int32)]


class Listing(ctypes.Structure):
    _fields_ = [("count", ctypes.c_size_t), ("ids", ctypes.c_void_p), ("kinds", ctypes.c_void_p),
                ("sizes", ctypes.c_void_p), ("names", ctypes.c_void_p), ("names_blob", ctypes.c_void_p),
                ("names_size", ctypes.c_size_t)]


class BootEntry(ctypes.Structure):
    _fields_ = [("index", ctypes.c_uint32), ("section", ctypes.c_int32), ("platform", ctypes.c_uint8),
                ("emulation", ctypes.c_uint8), ("system_type", ctypes.c_uint8), ("bootable", ctypes.c_uint8),
                ("load_segment", ctypes.c_uint16), ("sector_count", ctypes.c_uint16),
                ("load_block", ctypes.c_uint32), ("size", ctypes.c_uint64)]


class Track(ctypes.Structure):
    _fields_ = [("number", ctypes.c_uint32), ("session", ctypes.c_uint32), ("kind", ctypes.c_int),
                ("first_block", ctypes.c_int64), ("length", ctypes.c_uint64)]


def _candidates():
    given = os.environ.get("DVD_DISC_LIBRARY")
    if given:
        yield given
    try:
        from . import _location
        yield os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), _location.LIBRARY))
    except ImportError:
        pass
    if sys.platform == "win32":
        yield "dvd_disc.dll"
    else:
        yield "libdvd_disc.so.1"
        import ctypes.util  # costs an import only where nothing else found it
        found = ctypes.util.find_library("dvd_disc")
        if found:
            yield found


def _load():
    tried = []
    for path in _candidates():
        try:
            return ctypes.CDLL(path)
        except OSError as error:
            tried.append("%s (%s)" % (path, error))
    raise ImportError("dvd_image: the dvd_disc library is not found; tried " + "; ".join(tried))


lib = _load()

P = ctypes.POINTER
c_void_p, c_char_p, c_size_t, c_uint32, c_uint64, c_int = (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                                           ctypes.c_uint32, ctypes.c_uint64, ctypes.c_int)
_signatures = {
    "dvd_disc_version": (c_char_p, []),
    "dvd_disc_status_text": (c_char_p, [c_int]),
    "dvd_disc_last_error": (c_char_p, []),
    "dvd_disc_options_init": (None, [P(Options)]),
    "dvd_disc_open": (c_int, [c_char_p, P(Options), P(c_void_p)]),
    "dvd_disc_open_source": (c_int, [P(Source), P(Options), P(c_void_p)]),
    "dvd_disc_close": (None, [c_void_p]),
    "dvd_disc_image_size": (c_uint64, [c_void_p]),
    "dvd_disc_tree_count": (c_size_t, [c_void_p]),
    "dvd_disc_tree_info_at": (c_int, [c_void_p, c_size_t, P(TreeInfo)]),
    "dvd_disc_get_tree": (c_int, [c_void_p, c_int, P(c_void_p)]),
    "dvd_disc_tree_kind_of": (c_int, [c_void_p]),
    "dvd_disc_find": (c_int, [c_void_p, c_char_p, P(c_uint32)]),
    "dvd_disc_stat": (c_int, [c_void_p, c_uint32, P(Entry)]),
    "dvd_disc_list": (c_int, [c_void_p, c_uint32, P(P(Listing))]),
    "dvd_disc_listing_free": (None, [P(Listing)]),
    "dvd_disc_path": (c_int, [c_void_p, c_uint32, c_void_p, c_size_t, P(c_size_t)]),
    "dvd_disc_read": (c_int, [c_void_p, c_uint32, c_uint64, c_void_p, c_size_t, P(c_size_t)]),
    "dvd_disc_boot_count": (c_size_t, [c_void_p]),
    "dvd_disc_boot_reason": (c_char_p, [c_void_p]),
    "dvd_disc_boot_entry_at": (c_int, [c_void_p, c_size_t, P(BootEntry)]),
    "dvd_disc_read_boot": (c_int, [c_void_p, c_size_t, c_uint64, c_void_p, c_size_t, P(c_size_t)]),
    "dvd_disc_track_count": (c_size_t, [c_void_p]),
    "dvd_disc_track_at": (c_int, [c_void_p, c_size_t, P(Track)]),
}
for _name, (_result, _args) in _signatures.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _args


def last_error():
    return (lib.dvd_disc_last_error() or b"").decode("utf-8", "replace")
