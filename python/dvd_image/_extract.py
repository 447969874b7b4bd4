"""Extraction through the dvd-image tool itself, so that its rules for what
may be written where stay the one set: the tool installed beside this
package ($DVD_IMAGE_TOOL first), else dvd-image on PATH."""
import os
import shutil
import subprocess
import sys

from ._errors import Error, NotAnImageError, NotFoundError

# The tool's exit codes (dvd-image(1)).
_BAD_IMAGE = 3
_NO_PATH = 4


def tool() -> str:
    given = os.environ.get("DVD_IMAGE_TOOL")
    if given:
        return given
    try:
        from . import _location
        beside = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), _location.TOOL))
        if os.path.exists(beside):
            return beside
    except ImportError:
        pass
    found = shutil.which("dvd-image.exe" if sys.platform == "win32" else "dvd-image")
    if not found:
        raise Error("extract needs the dvd-image tool, which is not installed")
    return found


def extract(disc, tree, path: str, dest: str, force: bool) -> None:
    if disc._path is None:
        raise Error("extract needs an image opened by path")
    command = [tool(), "extract", "--fs", tree.kind, "--no-progress"]
    if disc._session:
        command += ["--session", str(disc._session)]
    command += [disc._path]
    if path.strip("/"):
        command.append("/" + path.strip("/"))
    command += ["-C", dest]
    if force:
        command.append("--force")
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode == 0:
        return
    lines = done.stderr.decode("utf-8", "replace").strip().splitlines()
    reason = "; ".join(lines[-3:]) if lines else "dvd-image extract failed (exit %d)" % done.returncode
    if done.returncode == _NO_PATH:
        raise NotFoundError(reason)
    if done.returncode == _BAD_IMAGE:
        raise NotAnImageError(reason)
    raise Error(reason, done.returncode)
