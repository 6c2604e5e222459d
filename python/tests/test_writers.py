"""The writers give the bytes the matching `xbt` command writes for the same
files; files are written whole, never over an existing one unless asked;
a cast written as netCDF opens again with the same values."""

import os
import re
import subprocess

import numpy as np
import pytest
import xarray

import xbt
from conftest import CALL_SIGN, SOURCE, data_file, data_files, edf_exports, mqnc_files, run_xbt

EXAMPLE = SOURCE / "examples" / "T5_00104.prf"


def read_all(paths, **options):
    return [cast for path in paths for cast in xbt.read(path, **options)]


def test_bathy_is_the_command_lines(records):
    casts = read_all(records)
    text = xbt.to_bathy(casts)
    assert text.count("JJVV") == len(casts)
    assert text == run_xbt("bathy", *records).stdout.decode()
    assert xbt.to_bathy(casts, levels=True) == run_xbt("bathy", "--levels", *records).stdout.decode()
    assert xbt.to_bathy(casts, qc=False) == run_xbt("bathy", "--no-qc", *records).stdout.decode()
    bulletin = run_xbt("bathy", "--bulletin", "SOVX01", "KWBC", "--time", "161200", *records)
    assert xbt.to_bathy(casts, bulletin=("SOVX01", "KWBC"), time="161200") == \
        bulletin.stdout.decode()


def test_bathy_of_exports_read_with_a_call_sign(recwarn):
    exports = [e for e in edf_exports() if not np.isnan(xbt.read(e)[0].latitude)] or [EXAMPLE]
    casts = read_all(exports, call_sign=CALL_SIGN)
    expected = run_xbt("bathy", "--call-sign", CALL_SIGN, *exports).stdout.decode()
    assert xbt.to_bathy(casts) == expected
    # What quality control leaves out is told as the command tells it.
    told = run_xbt("bathy", "--call-sign", CALL_SIGN, *exports).stderr.decode()
    for line in told.splitlines():
        if "quality control" in line:
            words = line.removeprefix("xbt: ").split(" (")[0]
            assert any(words in str(w.message) for w in recwarn), words


@pytest.mark.parametrize("keywords, words", [
    ({}, "no BATHY message: no call sign"),
    ({"bulletin": ("SOVX1", "KWBC")}, "TTAAii is four capital letters and two digits"),
    ({"bulletin": ("SOVX01", "KWB")}, "CCCC is four capital letters"),
    ({"bulletin": ("SOVX01", "KWBC"), "time": "162400"}, "YYGGgg is day, hour and minute"),
])
def test_bathy_refusals(keywords, words):
    cast = xbt.read(EXAMPLE)[0]  # an export without a call sign
    if "bulletin" in keywords:
        cast = cast.replace(call_sign=CALL_SIGN)
    with pytest.raises(ValueError, match=words):
        xbt.to_bathy(cast, **keywords)


def test_bufr_is_the_command_lines(records, tmp_path):
    casts = read_all(records)
    run_xbt("bufr", "-o", tmp_path / "qc.bufr", *records)
    run_xbt("bufr", "--no-qc", "--centre", "74", "-o", tmp_path / "plain.bufr", *records)
    assert xbt.to_bufr(casts) == (tmp_path / "qc.bufr").read_bytes()
    assert xbt.to_bufr(casts, qc=False, centre=74) == (tmp_path / "plain.bufr").read_bytes()
    written = xbt.to_bufr(casts, tmp_path / "written.bufr")
    assert open(written, "rb").read() == (tmp_path / "qc.bufr").read_bytes()
    with pytest.raises(ValueError, match="centre and sub_centre"):
        xbt.to_bufr(casts, centre=70000)


def test_bufr_of_exports_and_a_cast_made_of_arrays(tmp_path):
    run_xbt("bufr", "-o", tmp_path / "example.bufr", EXAMPLE)
    assert xbt.to_bufr(xbt.read(EXAMPLE)) == (tmp_path / "example.bufr").read_bytes()
    made = xbt.Cast([0.0, 12.5, 50.0], [20.0, 19.0, 15.0], latitude=-33.9, longitude=151.3,
                    time="2016-01-06T11:01", probe_code=52, call_sign=CALL_SIGN)
    message = xbt.to_bufr(made)
    assert message[:4] == b"BUFR" and message[-4:] == b"7777"


def ncdump(path):
    """The file as CDL, without the lines that name the run that wrote it."""
    text = subprocess.run(["ncdump", str(path)], capture_output=True, text=True,
                          check=True).stdout
    lines = text.splitlines()[1:]  # "netcdf NAME {"
    return [line for line in lines if not re.search(r":(history|date_created) =", line)]


def test_netcdf_cruise_is_the_command_lines(records, tmp_path):
    casts = read_all(records)
    run_xbt("netcdf", "-o", tmp_path / "cli.nc", *records)
    xbt.to_netcdf(casts, tmp_path / "py.nc")
    assert ncdump(tmp_path / "py.nc") == ncdump(tmp_path / "cli.nc")
    run_xbt("netcdf", "--no-qc", "--sound-speed", "-o", tmp_path / "cli_speed.nc", *records)
    xbt.to_netcdf(casts, tmp_path / "py_speed.nc", qc=False, sound_speed=True)
    assert ncdump(tmp_path / "py_speed.nc") == ncdump(tmp_path / "cli_speed.nc")


def test_netcdf_of_netcdf_casts_is_the_command_lines(tmp_path):
    # Casts of other files keep their own flags, history and codes beside ours.
    files = mqnc_files()
    if not files:
        pytest.skip("no MQNC files in the shared data")
    run_xbt("netcdf", "-o", tmp_path / "cli.nc", *files)
    xbt.to_netcdf(read_all(files), tmp_path / "py.nc")
    assert ncdump(tmp_path / "py.nc") == ncdump(tmp_path / "cli.nc")
    run_xbt("netcdf", "--no-qc", "-o", tmp_path / "cli_plain.nc", *files)
    xbt.to_netcdf(read_all(files), tmp_path / "py_plain.nc", qc=False)
    assert ncdump(tmp_path / "py_plain.nc") == ncdump(tmp_path / "cli_plain.nc")


def test_casts_of_wod_and_bufr_written_as_the_command_line_writes_them(tmp_path, recwarn):
    # Casts the command line reads from WOD and BUFR files, each from its own
    # levels; those that give no message are left out, as it leaves them.
    wod = data_files("wod", "autoqc__quota_subset.dat")
    messages = data_files("bufr")
    if not wod or not messages:
        pytest.skip("no WOD or BUFR files in the shared data")
    files = wod + messages
    casts = read_all(files)
    run_xbt("bufr", "-o", tmp_path / "cli.bufr", *files)
    assert xbt.to_bufr(casts, errors="warn") == (tmp_path / "cli.bufr").read_bytes()
    told = [str(w.message) for w in recwarn]
    assert any("#9: no BUFR message: no launch date and time" in w for w in told)
    with pytest.raises(ValueError, match="#9: no BUFR message: no launch date and time"):
        xbt.to_bufr(casts)
    run_xbt("netcdf", "-o", tmp_path / "cli.nc", *files)
    xbt.to_netcdf(casts, tmp_path / "py.nc")
    assert ncdump(tmp_path / "py.nc") == ncdump(tmp_path / "cli.nc")
    (tmp_path / "survey").mkdir()
    run_xbt("soundspeed", "--format", "asvp", "--output-dir", tmp_path / "survey", wod[0])
    for cast in [c for c in casts[:30] if not np.isnat(c.time)][::3]:
        written = tmp_path / "survey" / (wod[0].stem + "_" + cast.source.split("#")[1] + ".asvp")
        assert xbt.to_survey(cast, "asvp") == written.read_text(errors="surrogateescape"), written
    expected = run_xbt("bathy", *messages).stdout.decode()
    assert xbt.to_bathy(read_all(messages)) == expected and "JJVV" in expected


def test_netcdf_profile_layout_is_the_command_lines(tmp_path):
    export = data_file("xbt/edf_mk21/hyo2ssm__T7_00007.EDF")
    (tmp_path / "cli").mkdir()
    run_xbt("netcdf", "--per-profile", "--output-dir", tmp_path / "cli", "--call-sign", CALL_SIGN,
            export)
    (written,) = (tmp_path / "cli").iterdir()
    xbt.to_netcdf(xbt.read(export, call_sign=CALL_SIGN), tmp_path / "py.nc", layout="profile")
    assert ncdump(tmp_path / "py.nc") == ncdump(written)
    with pytest.raises(ValueError, match="the profile layout holds one cast, not 2"):
        xbt.to_netcdf(read_all([export, export]), tmp_path / "two.nc", layout="profile")
    assert not (tmp_path / "two.nc").exists()


def test_netcdf_round_trip_gives_the_casts_values(tmp_path):
    exports = edf_exports()[:5] or [EXAMPLE]
    casts = read_all(exports)
    path = xbt.to_netcdf(casts, tmp_path / "cruise.nc")
    with xarray.open_dataset(path, engine="netcdf4") as ds:
        assert ds.sizes["profile"] == len(casts)
        assert ds["rowSize"].values.tolist() == [len(c) for c in casts]
        ends = np.cumsum(ds["rowSize"].values)
        for cast, end in zip(casts, ends):
            levels = slice(end - len(cast), end)
            assert np.allclose(ds["depth"].values[levels], cast.depth.astype(np.float32),
                               equal_nan=True)
            assert np.allclose(ds["temperature"].values[levels],
                               cast.temperature.astype(np.float32), equal_nan=True)
            assert np.array_equal(ds["temperature_qc"].values[levels], xbt.qc(cast).flag)
        assert np.array_equal(ds["time"].values, np.array([c.time for c in casts]))
        assert np.allclose(ds["lat"].values, [c.latitude for c in casts], equal_nan=True)


def test_files_are_never_written_over_unless_asked(tmp_path):
    cast = xbt.read(EXAMPLE)[0]
    path = tmp_path / "taken.nc"
    path.write_bytes(b"earlier")
    with pytest.raises(FileExistsError):
        xbt.to_netcdf(cast, path)
    with pytest.raises(FileExistsError):
        xbt.to_bufr(cast, path)
    assert path.read_bytes() == b"earlier"
    xbt.to_netcdf(cast, path, overwrite=True)
    assert path.read_bytes()[:4] == b"\x89HDF"
    assert sorted(os.listdir(tmp_path)) == ["taken.nc"]  # no temporary file left


SURVEY_FORMATS = sorted(xbt.SURVEY_FORMATS)


@pytest.mark.parametrize("form", SURVEY_FORMATS)
def test_survey_formats_are_the_command_lines(form):
    cast = xbt.read(EXAMPLE)[0]
    expected = run_xbt("soundspeed", "--format", form, EXAMPLE).stdout.decode("latin-1")
    assert xbt.to_survey(cast, form) == expected


def test_survey_options_are_the_command_lines(tmp_path):
    cast = xbt.read(EXAMPLE)[0]
    expected = run_xbt("soundspeed", "--format", "asvp", "--equation", "teos10", "--salinity",
                       "34.2", "--thin", "0.1", "--max-points", "60", "--extend-to", "2500",
                       EXAMPLE).stdout.decode()
    text = xbt.to_survey(cast, "asvp", salinity=34.2, equation="teos10", thin=0.1,
                         max_points=60, extend_to=2500)
    assert text == expected
    written = xbt.to_survey(cast, "asvp", tmp_path / "cast.asvp", salinity=34.2,
                            equation="teos10", thin=0.1, max_points=60, extend_to=2500)
    assert open(written, newline="").read() == expected


def test_survey_to_the_sea_floor_and_at_one_salinity_are_the_command_lines():
    cast = xbt.read(EXAMPLE)[0]
    if xbt.background(cast.latitude, cast.longitude) is None:
        pytest.skip("no climatology installed (Debian's ferret-datasets)")
    for options, keywords in [(["--extend-to", "floor"], {"extend_to": "floor"}),
                              (["--salinity", "34.2", "--extend-to", "3000"],
                               {"salinity": 34.2, "extend_to": 3000})]:
        expected = run_xbt("soundspeed", "--format", "caris", *options, EXAMPLE).stdout.decode()
        assert xbt.to_survey(cast, "caris", **keywords) == expected, options


@pytest.mark.parametrize("keywords, words", [
    ({"format": "svp"}, "format: svp is none of csv"),
    ({"salinity": "brine"}, 'salinity: a number or "climatology"'),
    ({"extend_to": "bottom"}, 'extend_to: a number or "floor"'),
    ({"max_points": 1}, "max_points: at least 2"),
    ({"extend_to": 13000.0}, "extend_to: a depth from 0 to 12000 m, or floor"),
    ({"thin": -1.0}, "thin: a tolerance"),
])
def test_survey_refusals(keywords, words):
    with pytest.raises(ValueError, match=words):
        xbt.to_survey(xbt.read(EXAMPLE)[0], **keywords)


def test_survey_of_a_cast_without_position():
    export = data_file("xbt/edf_mk21/hyo2ssm__T5_00386.EDF")  # an export without a position
    (cast,) = xbt.read(export)
    assert xbt.to_survey(cast, "csv") == run_xbt("soundspeed", export).stdout.decode()
    told = run_xbt("soundspeed", "--format", "caris", export).stderr.decode()
    assert "no position: the caris header needs one" in told
    with pytest.raises(ValueError, match="T5_00386.EDF: no position: the caris header needs one"):
        xbt.to_survey(cast, "caris")
    with pytest.raises(ValueError, match="no date and time: the caris header needs them"):
        xbt.to_survey(xbt.read(EXAMPLE)[0].replace(time=None), "caris")
