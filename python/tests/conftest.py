"""What the Python tests share: the real files of the shared data folder,
read in place (a test that needs them skips when the folder is absent), the
built `xbt` program whose output the module must match, and records made
from the real exports by `xbt convert` into a scratch folder."""

import json
import os
import pathlib
import subprocess

import pytest

DATA = pathlib.Path(os.environ.get("XBT_SHARED_DATA") or "/nonexistent")
PROGRAM = os.environ.get("XBT_PROGRAM", "")
SOURCE = pathlib.Path(os.environ.get("XBT_SOURCE_DIR") or pathlib.Path(__file__).parents[2])

CALL_SIGN = "VRDU8"


def data_file(relative):
    """A file of the shared data, or a skip when it is not there."""
    path = DATA / relative
    if not path.is_file():
        pytest.skip(f"shared data file {relative} is not there")
    return path


def data_files(folder, pattern="*"):
    found = sorted((DATA / folder).glob(pattern)) if (DATA / folder).is_dir() else []
    return found


def edf_exports():
    return data_files("xbt/edf_mk21", "*.EDF")


def mqnc_files():
    return [p for p in data_files("xbt/mqnc_imos", "*.nc") if "keys" not in p.name]


def run_xbt(*arguments, check=True):
    """Runs the built program; its completed process (stdout as bytes)."""
    if not PROGRAM:
        pytest.skip("the xbt program is not built")
    done = subprocess.run([PROGRAM, *map(str, arguments)], capture_output=True)
    if check and done.returncode not in (0, 1):
        raise AssertionError(f"xbt {' '.join(map(str, arguments))} exited {done.returncode}: "
                             f"{done.stderr.decode()}")
    return done


def dump_json(path, *options):
    """Every JSON line `xbt dump --json` gives for a file."""
    out = run_xbt("dump", "--json", *options, path).stdout.decode()
    return [json.loads(line) for line in out.splitlines() if line]


@pytest.fixture(scope="session")
def records(tmp_path_factory):
    """The real EDF exports as records, by `xbt convert --call-sign VRDU8`."""
    exports = edf_exports()
    if not exports:
        pytest.skip("no real EDF exports in the shared data")
    out = tmp_path_factory.mktemp("records")
    run_xbt("convert", "--call-sign", CALL_SIGN, "--output-dir", out, *exports)
    made = sorted(p for p in out.glob("*.bin") if p.stat().st_size > 0)
    assert made, "xbt convert made no record of the real exports"
    return made
