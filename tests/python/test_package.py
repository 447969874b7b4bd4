"""dvd_image as a Python program uses it: opening, trees, walks, stat,
file objects, extraction, boot entries and the exceptions, checked against
the source trees the mastering tools were given and against pycdlib."""
import datetime
import hashlib
import io
import os
import shutil
import subprocess
import tarfile
import threading

import pytest

import dvd_image

UTC = datetime.timezone.utc


def source_walk(top):
    """os.walk of a source tree as tree.walk gives it: relative '/' paths."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(top):
        rel = os.path.relpath(dirpath, top).replace(os.sep, "/")
        out["" if rel == "." else rel] = (sorted(dirnames), sorted(filenames))
    return out


def image_walk(tree, top=""):
    return {d: (sorted(ds), sorted(fs)) for d, ds, fs in tree.walk(top)}


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@pytest.mark.parametrize("image,source,kind", [
    ("udf-bridge.iso", "udf-src", "udf"),
    # Blanked ISO 9660 descriptors: a UDF-only image, which pycdlib opens
    # only on bridge discs.
    ("sweep-udf-only.iso", "sweep-src", "udf"),
    ("rr-xorriso.iso", "rr-src-xorriso", "rockridge"),
])
def test_walk_stat_and_read_match_the_source_tree(images, image, source, kind):
    src = os.path.join(images, source)
    with dvd_image.open(os.path.join(images, image)) as disc:
        tree = disc.tree()
        assert tree.kind == kind
        walked = image_walk(tree)
        if kind == "rockridge":
            # Links are files to walk, as os.walk lists links to files.
            expected = {}
            for d, (ds, fs) in source_walk(src).items():
                links = [x for x in ds if os.path.islink(os.path.join(src, d, x))]
                expected[d] = (sorted(set(ds) - set(links)), sorted(fs + links))
            expected = {d: v for d, v in expected.items()
                        if not any(os.path.islink(os.path.join(src, p)) for p in _prefixes(d))}
        else:
            expected = source_walk(src)
        assert walked == expected
        for d, (_, files) in expected.items():
            for name in files:
                path = (d + "/" + name).lstrip("/")
                local = os.path.join(src, path)
                st = tree.stat(path)
                if os.path.islink(local):
                    assert st.link_target == os.readlink(local)
                    continue
                if not os.path.isfile(local):
                    assert st.kind in ("block-device", "char-device", "fifo", "socket")
                    continue
                assert (st.name, st.kind, st.size) == (name, "file", os.path.getsize(local))
                assert st.mtime == datetime.datetime.fromtimestamp(int(os.path.getmtime(local)), UTC)
                assert st.mtime.tzinfo is UTC
                with tree.open(path) as f:
                    assert hashlib.sha256(f.read()).hexdigest() == sha(local), path


def _prefixes(d):
    parts = d.split("/") if d else []
    return ["/".join(parts[:i + 1]) for i in range(len(parts))]


@pytest.mark.parametrize("image,revision,names", [
    ("sweep-udf-only.iso", "1.02", ["docs", "readme.txt"]),
    # Made by mkudffs alone: UDF 2.50 with a virtual partition, and 2.01.
    ("mkudffs-2.50-bdr.img", "2.50", []),
    ("mkudffs-2.01.img", "2.01", []),
])
def test_udf_only_images_pycdlib_refuses_open(images, image, revision, names):
    path = os.path.join(images, image)
    pycdlib = pytest.importorskip("pycdlib")
    with pytest.raises(Exception):
        pycdlib.PyCdlib().open(path)
    with dvd_image.open(path) as disc:
        assert [(t.kind, t.served, t.revision) for t in disc.trees] == [("udf", True, revision)]
        listed = disc.tree().listdir()
        assert all(name in listed for name in names), listed
        assert disc.tree().stat("").is_dir()


def test_every_way_to_open_gives_the_same_disc(sample):
    with open(sample, "rb") as f:
        data = f.read()
    with dvd_image.open(sample) as by_path:
        want = image_walk(by_path.tree())
        want_bytes = by_path.tree().read("docs/guide.txt")
    for image in (data, bytearray(data), memoryview(data), io.BytesIO(data), open(sample, "rb")):
        with dvd_image.open(image) as disc:
            assert image_walk(disc.tree()) == want
            assert disc.tree().read("docs/guide.txt") == want_bytes
            assert disc.size == len(data)
        if hasattr(image, "close"):
            image.close()


def test_trees_fs_and_their_reasons(images, sample):
    with dvd_image.open(sample, fs="joliet") as disc:
        kinds = [(t.kind, t.served, t.label) for t in disc.trees]
        assert kinds == [(k, True, "DVD_IMAGE_SAMPLE") for k in ("udf", "rockridge", "joliet", "iso9660")]
        assert disc.tree().kind == "joliet"
        assert disc.tree("iso9660").kind == "iso9660"
        assert disc.tree("rockridge").stat("README.txt").mode is not None
        assert disc.tree("udf").stat("docs").is_dir()
        # The plain ISO 9660 tree matches names ignoring case.
        assert disc.tree("iso9660").stat("DOCS/GUIDE.TXT").size == 229
        with pytest.raises(ValueError):
            disc.tree("hfs")
    with dvd_image.open(os.path.join(images, "iso-plain-genisoimage.iso")) as disc:
        with pytest.raises(dvd_image.NotServedError) as caught:
            disc.tree("joliet")
        assert "Joliet" in str(caught.value)
        assert isinstance(caught.value, dvd_image.Error)


def test_failures_raise_their_exceptions_with_reasons(tmp_path, sample):
    with pytest.raises(FileNotFoundError):
        dvd_image.open(str(tmp_path / "missing.iso"))
    junk = tmp_path / "junk.bin"
    junk.write_bytes(os.urandom(300000))
    with pytest.raises(dvd_image.NotAnImageError) as caught:
        dvd_image.open(junk)
    assert "no UDF or ISO 9660" in str(caught.value)
    with dvd_image.open(sample) as disc:
        tree = disc.tree()
        for call in (lambda: tree.stat("docs/nothing"), lambda: tree.open("nothing"),
                     lambda: tree.listdir("nowhere"), lambda: list(tree.walk("nowhere"))):
            with pytest.raises(dvd_image.NotFoundError) as caught:
                call()
            assert isinstance(caught.value, FileNotFoundError)
            assert isinstance(caught.value, dvd_image.Error)
            assert "in the image" in caught.value.reason
        with pytest.raises(dvd_image.NotADirectory):
            tree.listdir("README.txt")
        with pytest.raises(IsADirectoryError):
            tree.open("docs")
        assert not tree.exists("nothing") and tree.exists("docs/notes")
    # A closed disc refuses, rather than reading freed memory.
    with pytest.raises(ValueError):
        tree.stat("README.txt")
    with pytest.raises(ValueError):
        disc.trees


def test_walk_prunes_top_down_and_lists_bottom_up(images):
    with dvd_image.open(os.path.join(images, "udf-bridge.iso")) as disc:
        tree = disc.tree()
        seen = []
        for dirpath, dirnames, _ in tree.walk():
            seen.append(dirpath)
            if "a" in dirnames:
                dirnames.remove("a")
        assert "a" not in seen and not any(p.startswith("a/") for p in seen)
        assert "Café été/sub dir/more" in seen
        order = [d for d, _, _ in tree.walk(topdown=False)]
        assert order[-1] == ""
        assert order.index("a/b/c/d/e/f/g/h") < order.index("a/b") < order.index("a")
        assert [d for d, _, _ in tree.walk("a/b/c/d/e")] == ["a/b/c/d/e", "a/b/c/d/e/f", "a/b/c/d/e/f/g",
                                                             "a/b/c/d/e/f/g/h"]


def test_file_objects_seek_and_feed_the_standard_library(tmp_path, images):
    src = tmp_path / "src"
    src.mkdir()
    payload = os.urandom(200000)
    (src / "payload.bin").write_bytes(payload)
    with tarfile.open(src / "archive.tar", "w") as tar:
        tar.add(src / "payload.bin", arcname="inside/payload.bin")
    image = tmp_path / "t.iso"
    subprocess.run(["genisoimage", "-quiet", "-R", "-J", "-o", str(image), str(src)], check=True)
    with dvd_image.open(image) as disc:
        tree = disc.tree()
        with tree.open("archive.tar") as f:
            with tarfile.open(fileobj=f) as tar:
                assert tar.getnames() == ["inside/payload.bin"]
                assert tar.extractfile("inside/payload.bin").read() == payload
        with tree.open("payload.bin") as f:
            assert hashlib.file_digest(f, "sha256").digest() == hashlib.sha256(payload).digest()
            f.seek(-10, io.SEEK_END)
            assert f.read() == payload[-10:]
            f.seek(12345)
            assert f.tell() == 12345 and f.read(7) == payload[12345:12352]
            f.seek(10 ** 9)
            assert f.read(5) == b""
            with pytest.raises(OSError):
                f.seek(-1)
            assert f.seekable() and f.readable() and not f.writable()
        # Unbuffered, each read is one call that fills its own bytes.
        with tree.open("payload.bin", buffering=0) as f:
            assert f.read(5) == payload[:5]
            f.seek(len(payload) - 10)
            assert f.read(100) == payload[-10:] and f.read() == b""
            f.seek(100)
            assert f.read() == payload[100:]
        out = io.BytesIO()
        with tree.open("payload.bin") as f:
            shutil.copyfileobj(f, out, 4096)
        assert out.getvalue() == payload


def test_threads_read_one_disc_at_once(images):
    src = os.path.join(images, "udf-src")
    with dvd_image.open(os.path.join(images, "udf-bridge.iso")) as disc:
        tree = disc.tree()
        names = ["big.bin", "block.bin", "Café été/sub dir/more/bottom.bin", "日本語/文字.bin"]
        want = {n: sha(os.path.join(src, n)) for n in names}
        wrong = []

        def reader(k):
            for i in range(20):
                name = names[(k + i) % len(names)]
                with tree.open(name, buffering=1 + 997 * k) as f:
                    if hashlib.sha256(f.read()).hexdigest() != want[name]:
                        wrong.append(name)

        threads = [threading.Thread(target=reader, args=(k,)) for k in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert wrong == []


def test_extract_keeps_the_tools_rules(tmp_path, images):
    with dvd_image.open(os.path.join(images, "udf-bridge.iso")) as disc:
        tree = disc.tree()
        tree.extract("Café été", tmp_path / "one")
        assert source_walk(tmp_path / "one" / "Café été") == source_walk(os.path.join(images, "udf-src", "Café été"))
        with open(tmp_path / "one" / "Café été" / "sub dir" / "more" / "bottom.bin", "rb") as f:
            assert f.read() == tree.read("Café été/sub dir/more/bottom.bin")
        with pytest.raises(dvd_image.NotFoundError):
            tree.extract("nothing", tmp_path / "two")
    # Names that would leave the folder are skipped or replaced, and said.
    target = tmp_path / "u" / "unsafe"
    with dvd_image.open(os.path.join(images, "tool-unsafe.iso"), fs="joliet") as disc:
        with pytest.raises(dvd_image.Error) as caught:
            disc.tree().extract("", target)
        assert "skipped" in str(caught.value)
    written = {os.path.relpath(os.path.join(d, f), tmp_path / "u") for d, _, fs in os.walk(tmp_path / "u")
               for f in fs}
    assert all(p.startswith("unsafe" + os.sep) for p in written), written
    assert os.path.exists(target / "a_b")
    with open(os.path.join(images, "udf-bridge.iso"), "rb") as f:
        with dvd_image.open(f) as disc:
            with pytest.raises(dvd_image.Error):
                disc.tree().extract("", tmp_path / "three")


def test_boot_entries_and_their_images(images):
    path = os.path.join(images, "boot-sections-xorriso.iso")
    recorded = [line.rstrip("\n").split("\t") for line in open(path + ".boot")]
    with dvd_image.open(path) as disc:
        entries = disc.boot_entries
        assert [(e.index + 1, e.platform_name, e.load_block) for e in entries] == \
            [(int(r[0]), r[1], int(r[7])) for r in recorded]
        with open(path, "rb") as raw:
            for e, r in zip(entries, recorded):
                raw.seek(int(r[8]))
                want = raw.read(int(r[9]))
                assert disc.read_boot(e)[:len(want)] == want
        assert disc.boot_reason == ""
        # A bare image is one Mode 1 track over every block.
        assert disc.tracks == [dvd_image.Track(1, 1, "mode1", 0, os.path.getsize(path) // 2048)]


def test_a_cue_sheet_opens(tmp_path, sample):
    shutil.copy(sample, tmp_path / "disc.bin")
    (tmp_path / "disc.cue").write_text('FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
    with dvd_image.open(tmp_path / "disc.cue") as disc:
        assert disc.tree().read("docs/guide.txt") == dvd_image.open(sample).tree().read("docs/guide.txt")
        assert [(t.number, t.session, t.kind, t.first_block) for t in disc.tracks] == [(1, 1, "mode1", 0)]
