"""The README's Python example runs as written, from the repository's folder,
and prints what the README says it prints."""

import os
import re
import subprocess
import sys

import xbt
from conftest import SOURCE


def readme_example():
    text = (SOURCE / "README.md").read_text()
    found = re.search(r"<!-- python example -->\n```python\n(.*?)```", text, re.S)
    assert found, "README.md has no block marked <!-- python example -->"
    return found.group(1)


def test_the_readme_example_runs_as_written():
    example = readme_example()
    assert len(example.splitlines()) == 5
    assert "export PYTHONPATH=$PWD/build/python" in (SOURCE / "README.md").read_text()
    # The module under test, whatever the test run's PYTHONPATH spelled.
    package = os.path.dirname(os.path.dirname(os.path.abspath(xbt.__file__)))
    run = subprocess.run([sys.executable, "-c", example], cwd=SOURCE, capture_output=True,
                         text=True, env={**os.environ, "PYTHONPATH": package}, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith(
        "<xbt.Cast prf 2024-03-27T18:44 -17.3305 153.7022 Sippican T-5, 2900 levels> "
        "[0.   0.68 1.37]")
    cast = xbt.read(SOURCE / "examples" / "T5_00104.prf")[0]
    assert lines[1].split()[0] == str(xbt.qc(cast).profile_flag)
    assert lines[2] == "<xarray.DataArray 'temperature' (profile: 1, z: 2900)>"
