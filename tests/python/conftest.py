"""Shared set-up of the tests of the Python module dov.

ctest runs each test file with PYTHONPATH=<build>/python, DOV_SOURCE_DIR and
DOV_BUILD_DIR set. Run by hand, the module is taken from build/python of the
source tree when PYTHONPATH does not give it:

    PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python
"""

import os
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("DOV_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("DOV_BUILD_DIR", SOURCE_DIR / "build"))

try:
    import dov  # noqa: F401
except ImportError:
    sys.path.insert(0, str(BUILD_DIR / "python"))
    import dov  # noqa: F401

# Scripts and Dask workers started from the tests import the same module,
# whatever their working folder.
_PACKAGE_PARENT = str(Path(dov.__file__).resolve().parents[1])
os.environ["PYTHONPATH"] = os.pathsep.join(
    [_PACKAGE_PARENT] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
os.environ.setdefault("MPLBACKEND", "Agg")


@pytest.fixture(autouse=True)
def _scratch_folder(tmp_path, monkeypatch):
    """Every test runs in its own folder: decks may write ".mie" files."""
    monkeypatch.chdir(tmp_path)


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE_DIR


@pytest.fixture(scope="session")
def build_dir():
    return BUILD_DIR


def example_decks():
    return sorted((SOURCE_DIR / "examples").glob("*.deck"))
