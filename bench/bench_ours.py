"""How the comparison calls our side: tools/ dvd-image when it is built, else
the bench walker (dvd_image_walk), which makes the same library calls."""
import os
import shlex

SEARCH = ["build/bench-release/bin", "build/linux/bin"]


def _parse_paths(data):
    return set(line for line in data.decode("utf-8", "surrogateescape").splitlines() if line)


class Ours:
    def __init__(self, path, repo):
        self.path = path or self._find(repo, ("dvd-image", "dvd_image_walk"))
        self.is_tool = bool(self.path) and os.path.basename(self.path) == "dvd-image"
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
        if not self.is_tool or not self.walker:
            return None
        return " ".join(shlex.quote(w) for w in (self.walker, "tree", image))

    def available(self):
        return self.path is not None

    def describe(self):
        return self.path or "not built"

    def _command(self, *words):
        return " ".join(shlex.quote(w) for w in (self.path or "false",) + words)

    def tree(self, image):
        if self.is_tool:
            return self._command("tree", image, "--paths")
        return self._command("tree", image)

    def extract(self, image, target):
        # target is a format placeholder filled in by the caller, so no quoting.
        if self.is_tool:
            return self._command("extract", image, "--no-progress", "-C") + " " + target
        return self._command("extract", image) + " " + target

    def cat(self, image, path):
        return self._command("cat", image, path)

    def parse_tree(self, data):
        return _parse_paths(data)
