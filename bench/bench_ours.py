"""How the comparison calls our side: the dvd-image tool, and beside it the
bench walker (dvd_image_walk) for the library's own listing cost."""
import os
import shlex

SEARCH = ["build/bench-release/bin", "build/linux/bin"]


def _parse_paths(data):
    return set(line for line in data.decode("utf-8", "surrogateescape").splitlines() if line)


class Ours:
    def __init__(self, path, repo):
        self.path = path or self._find(repo, ("dvd-image",))
        beside = os.path.join(os.path.dirname(self.path or ""), "dvd_image_walk")
        self.walker = beside if os.access(beside, os.X_OK) else self._find(repo, ("dvd_image_walk",))

    @staticmethod
    def _find(repo, names):
        for name in names:
            for folder in SEARCH:
                candidate = os.path.join(repo, folder, name)
                if os.access(candidate, os.X_OK):
                    return candidate
        return None

    def walker_tree(self, image):
        """The library's own listing cost, without the tool's: None when the walker is not built."""
        if not self.path or not self.walker:
            return None
        return " ".join(shlex.quote(w) for w in (self.walker, "tree", image))

    def available(self):
        return self.path is not None

    def describe(self):
        return self.path or "not built"

    def _command(self, *words):
        return " ".join(shlex.quote(w) for w in (self.path or "false",) + words)

    def python(self, *words):
        """The Python package's row (bench/ours_python.py) over the library
        built beside the tool: None when it is not built."""
        if not self.path:
            return None
        library = os.path.join(os.path.dirname(self.path), "libdvd_disc.so")
        if not os.path.exists(library):
            return None
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ours_python.py")
        return "DVD_DISC_LIBRARY=%s /usr/bin/python3 %s" % (
            shlex.quote(library), " ".join(shlex.quote(w) for w in (script,) + words))

    @staticmethod
    def tree_words(image):
        """The udf workloads measure the UDF tree: beside Rock Ridge that holds the same files it is not the default."""
        return ("--fs", "udf") if os.path.basename(image) == "udf.iso" else ()

    def tree(self, image):
        return self._command("tree", image, "--paths", *self.tree_words(image))

    def extract(self, image, target):
        # target is a format placeholder filled in by the caller, so no quoting.
        return self._command("extract", image, "--no-progress", *self.tree_words(image), "-C") + " " + target

    def cat(self, image, path):
        return self._command("cat", image, path, *self.tree_words(image))

    def parse_tree(self, data):
        return _parse_paths(data)
