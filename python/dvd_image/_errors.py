"""The exceptions of the package, one per way a call fails."""
from . import _native


class Error(Exception):
    """Anything the library refuses; str() is its one-line reason."""

    def __init__(self, reason: str, status: int = 0) -> None:
        super().__init__(reason)
        self.reason = reason
        self.status = status


class NotAnImageError(Error):
    """The file holds no UDF or ISO 9660 file system."""


class NotFoundError(Error, FileNotFoundError):
    """No entry at that path (also a FileNotFoundError)."""

    def __init__(self, reason: str, status: int = _native.ERROR_NOT_FOUND) -> None:
        Error.__init__(self, reason, status)

    def __str__(self) -> str:
        return self.reason


class NotADirectory(Error, NotADirectoryError):
    """A directory was wanted (also a NotADirectoryError)."""

    def __init__(self, reason: str, status: int = _native.ERROR_NOT_A_DIRECTORY) -> None:
        Error.__init__(self, reason, status)

    def __str__(self) -> str:
        return self.reason


class NotServedError(Error):
    """The tree asked for is absent from the image or refused; reason says why."""


class DamagedError(Error):
    """The image cannot be read where the entry's bytes lie."""


_BY_STATUS = {
    _native.ERROR_NOT_AN_IMAGE: NotAnImageError,
    _native.ERROR_NOT_FOUND: NotFoundError,
    _native.ERROR_NOT_A_DIRECTORY: NotADirectory,
    _native.ERROR_NOT_SERVED: NotServedError,
    _native.ERROR_DAMAGED: DamagedError,
}


def check(status: int) -> None:
    """Raises the exception for a failed call's status, with its reason."""
    if status == _native.OK:
        return
    if status == _native.ERROR_NO_MEMORY:
        raise MemoryError(_native.last_error())
    raise _BY_STATUS.get(status, Error)(_native.last_error(), status)
