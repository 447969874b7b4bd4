"""The package from the source tree, over the library and tool of a build
(DVD_BUILD_DIR, build/linux by default), and the images the mastering
tools made for the other tests."""
import os
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("DVD_BUILD_DIR", os.path.join(REPO, "build", "linux"))
sys.path.insert(0, os.path.join(REPO, "python"))
os.environ.setdefault("DVD_DISC_LIBRARY", os.path.join(BUILD, "bin", "libdvd_disc.so"))
os.environ.setdefault("DVD_IMAGE_TOOL", os.path.join(BUILD, "bin", "dvd-image"))
IMAGES = os.path.join(BUILD, "test-images")


@pytest.fixture(scope="session")
def images():
    if not os.path.isdir(IMAGES):
        pytest.fail("no test images in %s: build the linux preset first" % IMAGES)
    return IMAGES


@pytest.fixture(scope="session")
def sample():
    return os.path.join(REPO, "samples", "sample.iso")
