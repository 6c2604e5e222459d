"""Quality control, sound speed and fall-rate depths on casts and arrays: the
values `xbt qc` and `xbt soundspeed` give for the same files, the published
check value, and arguments refused by name."""

import json
import warnings

import numpy as np
import pytest

import xbt
from conftest import CALL_SIGN, SOURCE, edf_exports, run_xbt

EXAMPLE = SOURCE / "examples" / "T5_00104.prf"


def cli_qc(path, *options):
    return json.loads(run_xbt("qc", "--json", "--levels", *options, path).stdout)


@pytest.mark.parametrize("export", edf_exports() + [EXAMPLE], ids=lambda p: p.name)
def test_qc_flags_and_tests_are_the_command_lines(export):
    cast = xbt.read(export)[0]
    result = xbt.qc(cast)
    expected = cli_qc(export)
    assert result.profile_flag == expected["flag"]
    assert result.usable_levels == expected["usable_levels"]
    assert result.flag.tolist() == [level["flag"] for level in expected["level_flags"]]
    assert result.gtspp_flag.tolist() == [level["gtspp_flag"] for level in expected["level_flags"]]
    names = [list(result.test_names(i)) for i in range(len(result))]
    assert names == [level["tests"] for level in expected["level_flags"]]
    assert set(result.profile_tests) == {t["test"] for t in expected["tests"]}
    assert result.flag.dtype == np.uint8 and result.tests.dtype == np.uint32


def test_qc_of_records(records):
    for record in records[:4]:
        assert xbt.qc(xbt.read(record)[0]).flag.tolist() == [
            level["flag"] for level in cli_qc(record)["level_flags"]]


@pytest.fixture
def no_background():
    xbt.use_climatology("none")
    yield
    xbt.use_climatology()


def test_qc_of_a_cast_made_of_arrays_finds_a_wire_break(no_background):
    depth = np.arange(0.0, 600.0, 0.65)
    temperature = 22.0 - depth / 50.0
    temperature[700:] = 35.49  # the clamp value of a broken wire
    cast = xbt.Cast(depth, temperature, latitude=-30.0, longitude=150.0,
                    time="2020-01-01T00:00", probe_code=52)
    result = xbt.qc(cast)
    # The wire break ends the usable profile; the drop is good above it.
    assert 695 <= result.usable_levels <= 700 and "wire_break" in result.end_tests
    assert result.flag[750] == 4 and result.rejected[750] and not result.kept[750]
    assert "wire_break" in result.test_names(750)
    assert result.flag[100] == 1 and result.kept[100] and result.profile_flag == 1


def test_qc_checked_at_flags_a_launch_after_it():
    cast = xbt.Cast([5.0, 10.0], [20.0, 19.0], latitude=0.0, longitude=0.0,
                    time="2030-01-01T00:00", probe_code=52)
    assert "launch_time" in xbt.qc(cast, checked_at="2025-01-01").profile_tests
    assert "launch_time" not in xbt.qc(cast, checked_at=0).profile_tests


def test_the_background_and_where_it_comes_from(tmp_path):
    found = xbt.background(-33.9, 151.3)
    if found is None:
        pytest.skip("no climatology installed (Debian's ferret-datasets)")
    assert found["depth"][0] == 0.0 and np.all(np.diff(found["depth"]) > 0)
    assert 15.0 < found["temperature"][0] < 26.0 and 34.0 < found["salinity"][0] < 36.5
    assert 0.0 < found["sea_floor_shallowest"] <= found["sea_floor_deepest"]
    assert xbt.background(np.nan, 151.3) is None
    cast = xbt.read(EXAMPLE)[0]
    with_background = xbt.qc(cast)
    try:
        assert xbt.use_climatology(str(tmp_path)) == str(tmp_path)
        with pytest.warns(xbt.XbtWarning, match="no climatology .*tests were skipped"):
            without = xbt.qc(cast)
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # told once only
            xbt.qc(cast)
    finally:
        xbt.use_climatology()
    assert "climatology" not in without.profile_tests
    assert np.array_equal(xbt.qc(cast).flag, with_background.flag)


def test_qc_tables():
    assert xbt.QC_TESTS[:4] == ("surface_layer", "missing", "off_scale", "wire_break")
    assert {row["test"] for row in xbt.QC_THRESHOLDS} <= set(xbt.QC_TESTS)
    surface = next(row for row in xbt.QC_THRESHOLDS if row["test"] == "surface_layer")
    assert surface["values"][0] == 3.6 and surface["flag"] == 3


# ---- sound speed -----------------------------------------------------------

def test_unesco_check_value():
    # Chen and Millero (1977) as Fofonoff and Millard (1983) check it:
    # S = 40, T68 = 40 C, p = 10000 dbar gives 1731.995 m/s. The MK21 form
    # takes the temperature as T68 and the depth in metres as decibars.
    speed = xbt.sound_speed([10000.0], [40.0], 40.0, equation="mk21")
    assert speed[0] == pytest.approx(1731.995, abs=5e-4)


def test_sound_speed_of_a_cast_is_the_command_lines():
    cast = xbt.read(EXAMPLE)[0]
    out = run_xbt("soundspeed", "--no-qc", EXAMPLE).stdout.decode().splitlines()
    header = out.index("depth, sound speed, salinity, temperature")
    rows = np.array([[float(v) for v in line.split(",")] for line in out[header + 1:]])
    speed = xbt.sound_speed(cast)
    keep = np.isfinite(cast.depth) & np.isfinite(cast.temperature) & (cast.depth >= 0)
    assert np.allclose(cast.depth[keep], rows[:, 0], atol=0.005)
    assert np.allclose(speed[keep], rows[:, 1], atol=0.0005)


@pytest.mark.parametrize("equation", sorted(xbt.SOUND_SPEED_EQUATIONS))
def test_one_salinity_or_one_per_level_give_the_same_speeds(equation):
    depth = np.linspace(0.0, 1800.0, 50)
    temperature = np.linspace(25.0, 3.0, 50)
    one = xbt.sound_speed(depth, temperature, 34.7, latitude=-40.0, equation=equation)
    each = xbt.sound_speed(depth, temperature, np.full(50, 34.7), latitude=-40.0,
                           equation=equation)
    assert np.array_equal(one, each)
    assert np.all((one > 1400.0) & (one < 1600.0))


def test_sound_speed_levels_without_values_and_refusals():
    speed = xbt.sound_speed([0.0, np.nan, 10.0], [20.0, 20.0, np.nan])
    assert np.isfinite(speed[0]) and np.isnan(speed[1]) and np.isnan(speed[2])
    with pytest.raises(ValueError, match="equation: chen is none of unesco, "):
        xbt.sound_speed([0.0], [20.0], equation="chen")
    with pytest.raises(ValueError, match="of one length"):
        xbt.sound_speed([0.0, 1.0], [20.0])
    with pytest.raises(ValueError, match="one value or one per level"):
        xbt.sound_speed([0.0, 1.0], [20.0, 19.0], [35.0])


def test_sound_speed_takes_the_casts_salinity_and_latitude():
    made = xbt.Cast([100.0, 200.0], [15.0, 12.0], salinity=[36.0, 35.5], latitude=-60.0)
    assert np.array_equal(xbt.sound_speed(made),
                          xbt.sound_speed(made.depth, made.temperature, made.salinity, -60.0))
    assert np.array_equal(xbt.sound_speed(made, salinity=30.0),
                          xbt.sound_speed(made.depth, made.temperature, 30.0, -60.0))


# ---- fall-rate depths ------------------------------------------------------

def test_fall_rate_depths_are_the_samples_depths():
    cast = xbt.read(EXAMPLE)[0]  # T-5 samples at i / 10 s, depths to the centimetre
    depth = xbt.fall_rate_depth(cast.elapsed, cast.probe_code)
    assert np.allclose(depth, cast.depth, atol=0.005 + 1e-9)


def test_fall_rate_depth_of_the_table_and_refusals():
    # Sippican Deep Blue (52): 6.691 m/s, -2.25e-3 m/s^2 (Hanawa et al. 1995).
    assert xbt.fall_rate_depth(np.array([100.0]), 52)[0] == pytest.approx(646.6)
    assert xbt.fall_rate_depth(np.zeros((2, 3)), 52).shape == (2, 3)
    with pytest.raises(ValueError, match="probe_code: 7 is no code of the instrument table"):
        xbt.fall_rate_depth([1.0], 7)
    with pytest.raises(ValueError, match="has no fall-rate equation"):
        xbt.fall_rate_depth([1.0], 800)


def test_read_with_a_call_sign_then_qc_is_unchanged_by_it():
    plain, signed = xbt.read(EXAMPLE)[0], xbt.read(EXAMPLE, call_sign=CALL_SIGN)[0]
    assert np.array_equal(xbt.qc(plain).flag, xbt.qc(signed).flag)
