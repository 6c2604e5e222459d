"""Corrections of casts: what `xbt correct --json` gives for the same drops,
the words of a drop refused or passed, the corrected cast beside the one it
came from, and the corrected drops written as `xbt correct -o` writes them."""

import json
import subprocess
import warnings

import numpy as np
import pytest
import xarray

import xbt
from conftest import SOURCE, data_files, edf_exports, run_xbt

EXAMPLES = [SOURCE / "examples" / name for name in ("T5_00104.prf", "T7_00102.prf", "DB_00101.prf")]


def cli_corrections(scheme, paths):
    out = run_xbt("correct", "--scheme", scheme, "--json", *paths).stdout.decode()
    return [json.loads(line) for line in out.splitlines() if line]


def _column(values):
    return np.array([np.nan if v is None else v for v in values], dtype=float)


@pytest.mark.parametrize("scheme", xbt.CORRECTION_SCHEMES)
def test_corrections_are_the_command_lines(scheme):
    paths = EXAMPLES + edf_exports()[:8] + data_files("wod", "wodpy__iquod.dat")
    casts = [c for p in paths for c in xbt.read(p)]
    expected = cli_corrections(scheme, paths)
    assert len(casts) == len(expected)
    for cast, drop in zip(casts, expected):
        told = xbt.correction(cast, scheme)
        assert (told["outcome"], told["reason"] or None) == (drop["outcome"], drop["reason"]), \
            drop["file"]
        assert told["probe"] == drop["probe"] and (told["group"] or None) == drop["group"]
        if drop["outcome"] == "refused":
            with pytest.raises(ValueError, match="not corrected: "):
                xbt.correct(cast, scheme)
            continue
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            corrected = xbt.correct(cast, scheme)
        if drop["outcome"] == "passed":
            assert any(f"{scheme} passed: {drop['reason']}" in str(w.message) for w in said)
            continue
        levels = drop["levels"]
        assert np.allclose(corrected.depth, _column(levels["depth_m"]), atol=0.0051, equal_nan=True)
        assert np.allclose(corrected.temperature, _column(levels["temperature_c"]), atol=0.00051,
                           equal_nan=True)
        assert np.array_equal(corrected.depth_raw, cast.depth, equal_nan=True)
        assert np.array_equal(corrected.temperature_raw, cast.temperature, equal_nan=True)
        assert np.allclose(told["depth"], corrected.depth, equal_nan=True)
        assert corrected.correction["applied"][-1]["scheme"] == scheme
        assert corrected.correction["applied"][:-1] == cast.correction["applied"]


def test_the_words_of_a_refused_drop_are_the_command_lines():
    refused = EXAMPLES[1]  # a T-7 already on the new equation: h95 refuses it
    cli = run_xbt("correct", "--scheme", "h95", refused, check=False).stderr.decode()
    with pytest.raises(ValueError) as error:
        xbt.correct(xbt.read(refused)[0], "h95")
    assert f"xbt: {error.value}" in cli.splitlines()
    with pytest.raises(ValueError, match='scheme: unknown scheme "h96"'):
        xbt.correct(xbt.read(refused)[0], "h96")


def test_a_corrected_cast_is_new_and_corrected_once():
    cast = xbt.read(EXAMPLES[0])[0]
    before = cast.depth.copy()
    corrected = xbt.correct(cast, "ch14")
    assert corrected is not cast and np.array_equal(cast.depth, before)
    assert cast.depth_raw is None and cast.correction["applied"] == []
    assert corrected.source == cast.source and len(corrected) == len(cast)
    with pytest.raises(ValueError, match="not corrected"):
        xbt.correct(corrected, "ch14")
    # Quality control and sound speed take the corrected levels.
    assert len(xbt.qc(corrected)) == len(corrected)
    assert not np.array_equal(xbt.sound_speed(corrected), xbt.sound_speed(cast), equal_nan=True)


def test_corrected_drops_are_written_as_the_command_line_writes_them(tmp_path):
    run_xbt("correct", "--scheme", "ch14", "-o", tmp_path / "cli.nc", *EXAMPLES)
    casts = [xbt.correct(c, "ch14") for p in EXAMPLES for c in xbt.read(p)]
    xbt.to_netcdf(casts, tmp_path / "py.nc", correction="ch14")

    def cdl(path):
        text = subprocess.run(["ncdump", str(path)], capture_output=True, text=True,
                              check=True).stdout.splitlines()[1:]
        return [line for line in text if ":history =" not in line and ":date_created =" not in line]

    assert cdl(tmp_path / "py.nc") == cdl(tmp_path / "cli.nc")


def test_the_accessor_corrects_a_dataset():
    with xarray.open_dataset(EXAMPLES[0], engine="xbt") as ds:
        corrected = ds.xbt.correct("ch14")
        cast = xbt.correct(xbt.read(EXAMPLES[0])[0], "ch14")
        assert np.allclose(corrected["z"].values, cast.depth.astype(np.float32))
        assert np.allclose(corrected["depth_raw"].values.reshape(-1), ds["z"].values)
        assert corrected.attrs["xbt_correction_scheme"] == "ch14"
        assert corrected.xbt.casts[0].correction["applied"][-1]["scheme"] == "ch14"
