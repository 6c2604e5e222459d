"""xbt.read against `xbt dump --json` of the same real files, and files that
must be refused in the command line's words without harming the
interpreter."""

import json
import math
import subprocess
import sys

import numpy as np
import pytest

import xbt
from conftest import CALL_SIGN, SOURCE, data_file, data_files, dump_json, edf_exports, mqnc_files, run_xbt


def _value(value):
    return math.nan if value is None else value


# dump --json key, Cast attribute, how the dump gives it
ELEMENTS = [
    ("latitude", "latitude", "number"),
    ("longitude", "longitude", "number"),
    ("callSign", "call_sign", "text"),
    ("shipName", "ship_name", "text"),
    ("imoNumber", "imo_number", "whole"),
    ("uniqueTag", "unique_tag", "whole"),
    ("probeSerialNumber", "probe_serial", "whole"),
    ("softwareVersion", "software_version", "whole"),
    ("instrumentType", "probe_code", "code"),
    ("recorderType", "recorder_code", "code"),
    ("typeOfData", "type_of_data", "code"),
    ("dataQuality", "data_quality", "code"),
    ("windDirection", "wind_direction", "number"),
    ("windSpeed", "wind_speed", "number"),
    ("dryBulbTemperature", "air_temperature", "number"),
    ("currentDirection", "current_direction", "number"),
    ("currentSpeed", "current_speed", "number"),
    ("totalWaterDepth", "water_depth", "number"),
]


# What a cast of another source holds beyond the report `xbt dump` shows of
# it: our record's own elements are not the file's, and a serial number past
# the record's element stays in the cast alone.
OWN_ELEMENTS = {"typeOfData", "dataQuality", "probeSerialNumber"}


def assert_matches_dump(cast, dumped, levels_key, skip=()):
    for key, attribute, kind in ELEMENTS:
        if key in skip:
            continue
        expected, actual = dumped.get(key), getattr(cast, attribute)
        if kind == "number":
            assert actual == pytest.approx(_value(expected), nan_ok=True, abs=1e-9), key
        elif kind == "text":
            assert actual.rstrip() == (expected or "").rstrip(), key
        elif kind == "code":
            assert actual == (None if expected is None else expected["code"]), key
        else:
            assert actual == expected, key
    year, month, day, hour, minute, second = cast.time_fields
    assert (year, month, day, hour, minute) == tuple(
        dumped[k] for k in ("obsYear", "obsMonth", "obsDay", "obsHour", "obsMinute"))
    # The launch second, where the source gives one beyond the record's minute.
    assert second == dumped.get("launchSecond")
    if None not in (year, month, day, hour, minute):
        assert cast.time == np.datetime64(
            f"{year:04d}-{month:02d}-{day:02d}T{hour:02d}:{minute:02d}") + np.timedelta64(
                int(second or 0), "s")
    levels = dumped[levels_key]
    assert np.array_equal(cast.depth, np.array([_value(v) for v in levels["depth_m"]]),
                          equal_nan=True)
    assert np.array_equal(cast.temperature, np.array([_value(v) for v in levels["temperature_c"]]),
                          equal_nan=True)


@pytest.mark.parametrize("export", edf_exports(), ids=lambda p: p.name)
def test_exports_read_as_dump_shows_them(export):
    casts = xbt.read(export, call_sign=CALL_SIGN)
    dumped = dump_json(export, "--call-sign", CALL_SIGN)
    assert len(casts) == len(dumped) == 1
    assert_matches_dump(casts[0], dumped[0], "profile")
    assert casts[0].format == "edf" and casts[0].source == str(export)


def test_records_read_as_dump_shows_them(records):
    for record in records:
        (cast,), (dumped,) = xbt.read(record), dump_json(record)
        assert_matches_dump(cast, dumped, "profile")
        assert cast.format == "record" and cast.call_sign == CALL_SIGN


def test_prf_export_of_the_examples():
    export = SOURCE / "examples" / "T5_00104.prf"
    (cast,), (dumped,) = xbt.read(export), dump_json(export)
    assert_matches_dump(cast, dumped, "profile")
    assert cast.format == "prf"
    assert cast.probe_name == "Sippican T-5" and cast.elapsed[10] == pytest.approx(1.0)


@pytest.mark.parametrize("path", mqnc_files(), ids=lambda p: p.name)
def test_mqnc_files_read_with_the_experts_flags_and_history(path):
    (cast,), (dumped,) = xbt.read(path), dump_json(path)
    assert_matches_dump(cast, dumped, "levels", skip=OWN_ELEMENTS)
    assert cast.type_of_data is None  # the file's cast, not one of our records
    flags = [255 if f is None else f for f in dumped["levels"]["temperature_qc"]]
    assert cast.flag.tolist() == flags
    temperature, depth = cast.flags
    assert (temperature.variable, temperature.scheme, temperature.source, temperature.origin) == (
        "temperature", "mqnc", "expert", "ProfQP")
    assert (depth.variable, depth.origin) == ("depth", "DepresQ")
    assert depth.values.shape == (len(cast),)
    assert dict(cast.codes) == dumped["surfaceCodes"]
    assert cast.code("CSID") == dumped["surfaceCodes"]["CSID"] and cast.code("none") is None
    assert [h["action"] for h in cast.history] == [h["action"] for h in dumped["history"]]
    assert cast.comments == dumped["comments"]
    assert cast.source == f"{path}#1"


NETCDF_LAYOUTS = [("xbt/imos_fv01", "*.nc", "imos-fv01"), ("wod", "*.nc", "wod-ragged")]


@pytest.mark.parametrize("folder, pattern, layout", NETCDF_LAYOUTS, ids=lambda v: str(v))
def test_netcdf_layouts_read_as_dump_shows_their_levels(folder, pattern, layout):
    files = data_files(folder, pattern)
    if not files:
        pytest.skip(f"no {layout} file in the shared data")
    casts, dumped = xbt.read(files[0]), dump_json(files[0])
    assert len(casts) == len(dumped) and {c.format for c in casts} == {layout}
    for cast, drop in zip(casts, dumped):
        levels = drop["levels"]
        assert np.array_equal(cast.depth, [_value(v) for v in levels["depth_m"]], equal_nan=True)
        assert np.array_equal(cast.temperature, [_value(v) for v in levels["temperature_c"]],
                              equal_nan=True)
        assert cast.latitude == pytest.approx(_value(drop["latitude"]), abs=1e-5, nan_ok=True)
        assert all(column.values.shape == (len(cast),) for column in cast.flags)


def _snake(key):
    return "".join("_" + c.lower() if c.isupper() else c for c in key)


# Cast JSON keys of `xbt dump` that are no plain attribute of xbt.Cast.
NOT_PLAIN = {"file", "cast", "format", "units", "time", "correction", "codes", "comments",
             "history", "levels", "profileFlag"}
# dump's level columns, and the Cast attribute of each.
LEVEL_COLUMNS = {"depth_m": "depth", "temperature_c": "temperature", "salinity": "salinity",
                 "soundSpeed_m_s": "sound_speed", "elapsed_s": "elapsed",
                 "depthUncertainty_m": "depth_uncertainty",
                 "temperatureUncertainty_c": "temperature_uncertainty",
                 "salinityUncertainty": "salinity_uncertainty"}


def _column(values):
    return np.array([_value(v) for v in values], dtype=float)


def assert_cast_matches_dump(cast, dumped):
    assert cast.format == dumped["format"]
    for key, expected in dumped.items():
        if key in NOT_PLAIN:
            continue
        actual = getattr(cast, _snake(key))
        if isinstance(actual, str):
            assert actual == (expected or ""), key
        elif isinstance(actual, float):
            assert actual == pytest.approx(_value(expected), nan_ok=True, rel=1e-12), key
        else:
            assert actual == expected, key
    flag = dumped["profileFlag"]
    assert (cast.profile_flag, cast.profile_flag_scheme if flag else None) == (
        (flag["value"], flag["scheme"]) if flag else (None, None))
    time = dumped["time"]
    assert cast.time_fields[:5] == tuple(time[k] for k in ("year", "month", "day", "hour", "minute"))
    if time["epochSeconds"] is not None:
        assert cast.time == np.datetime64(int(round(time["epochSeconds"] * 1e9)), "ns")
    assert cast.correction["equation"] == dumped["correction"]["equation"]
    assert cast.correction["basis"] == (dumped["correction"]["basis"] or "")
    assert cast.codes == [(c["code"], c["value"]) for c in dumped["codes"]]
    assert cast.comments == dumped["comments"]
    assert len(cast.history) == len(dumped["history"])
    levels = dumped["levels"]
    assert len(cast) == levels["count"]
    for key, attribute in LEVEL_COLUMNS.items():
        column = getattr(cast, attribute)
        if not levels[key]:
            assert column is None or attribute in ("depth", "temperature"), attribute
            continue
        assert np.allclose(column, _column(levels[key]), equal_nan=True, rtol=1e-12), attribute
    assert len(cast.flags) == len(levels["flags"])
    for ours, theirs in zip(cast.flags, levels["flags"]):
        assert (ours.variable, ours.scheme, ours.source, ours.origin) == (
            theirs["variable"], theirs["scheme"], theirs["source"], theirs["origin"])
        assert ours.values.tolist() == [255 if v is None else v for v in theirs["values"]]
    assert [(e.name, e.units) for e in cast.extra] == [(e["name"], e["units"]) for e in levels["extra"]]


OTHER_SOURCES = [("bufr", "*"), ("wod", "*.dat")]


@pytest.mark.parametrize("folder, pattern", OTHER_SOURCES, ids=lambda v: str(v))
def test_casts_of_bufr_and_wod_read_as_dump_shows_them(folder, pattern):
    files = data_files(folder, pattern)
    if not files:
        pytest.skip(f"no files in {folder} of the shared data")
    for path in files:
        casts, dumped = xbt.read(path), dump_json(path)
        assert len(casts) == len(dumped) > 0, path
        for cast, drop in zip(casts, dumped):
            assert_cast_matches_dump(cast, drop)
            assert cast.source == (f"{path}#{drop['cast']}")


def test_export_options_are_the_command_lines():
    export = data_file("xbt/edf_mk21/hyo2ssm__T5_00386.EDF")  # an export without a position
    (cast,) = xbt.read(export, ship="RV INVESTIGATOR", imo=9616888, latitude=-43.5,
                       longitude=147.25)
    (dumped,) = dump_json(export, "--ship", "RV INVESTIGATOR", "--imo", "9616888",
                          "--latitude", "-43.5", "--longitude", "147.25")
    assert_matches_dump(cast, dumped, "profile")
    assert (cast.ship_name, cast.imo_number, cast.latitude) == ("RV INVESTIGATOR", 9616888, -43.5)


@pytest.mark.parametrize("options, words", [
    ({"call_sign": "VRD-U8"}, "call_sign: a call sign is 1 to 9 letters and digits"),
    ({"probe": "T-99"}, "probe: neither an instrument code nor a known probe name: T-99"),
    ({"probe": 1234}, "probe: no instrument code 1234"),
    ({"year_format": "yyy"}, "year_format: yy, yyyy or auto"),
    ({"date_order": "ymd"}, "date_order: mdy, dmy or auto"),
    ({"latitude": 91.0}, "latitude: degrees north from -90 to 90"),
])
def test_options_refused_as_the_command_line_refuses_them(options, words):
    with pytest.raises(ValueError, match=words):
        xbt.read(SOURCE / "examples" / "T5_00104.prf", **options)


def test_a_probe_name_stands_for_a_missing_probe_line(tmp_path):
    lines = (SOURCE / "examples" / "T5_00104.prf").read_text(errors="replace").splitlines(True)
    export = tmp_path / "no_probe.prf"
    export.write_text("".join(line for line in lines if not line.startswith("Probe Type")))
    assert xbt.read(export, probe="T-7")[0].probe_code == 42
    assert xbt.read(export, probe=11)[0].probe_code == 11


# ---- files that must be refused ----------------------------------------------

def _hostile_files(folder, records):
    """name -> bytes of files a reader must refuse (or read with warnings)."""
    record = records[0].read_bytes()
    export = data_file("xbt/edf_mk21/hyo2ssm__T5_00003.EDF").read_bytes()
    mqnc = mqnc_files()[0].read_bytes() if mqnc_files() else b"CDF\x01"
    damaged = bytearray(record)
    damaged[len(damaged) // 2] ^= 0x10
    files = {
        "empty.bin": b"",
        "short.bin": b"\x01\x02\x03garbage",
        "damaged_tag.bin": bytes(damaged),
        "cut_record.bin": record[: len(record) // 2],
        "cut_export.EDF": export[: len(export) // 3],
        "noise.EDF": bytes(range(256)) * 8,
        "cut_mqnc.nc": mqnc[: len(mqnc) // 3],
        "classic_magic_only.nc": b"CDF\x01" + b"\xff" * 64,
        "hdf5_magic_only.nc": b"\x89HDF\r\n\x1a\n" + b"\x00" * 64,
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)
    (folder / "a_directory.bin").mkdir()
    return sorted(files) + ["a_directory.bin", "missing.bin"]


_CHILD = """
import json, sys, warnings
import xbt
out = []
for path in sys.argv[1:]:
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        try:
            casts = xbt.read(path)
            out.append({"casts": len(casts), "levels": [len(c) for c in casts]})
        except (ValueError, OSError) as error:
            out.append({"error": type(error).__name__, "message": str(error),
                        "errno": getattr(error, "errno", None),
                        "strerror": getattr(error, "strerror", None)})
    out[-1]["warnings"] = [str(w.message) for w in told]
print(json.dumps(out))
"""


def test_hostile_files_raise_in_the_command_lines_words(tmp_path, records):
    names = _hostile_files(tmp_path, records)
    paths = [str(tmp_path / name) for name in names]
    # In a child interpreter, so that a crash fails this test by name.
    child = subprocess.run([sys.executable, "-c", _CHILD, *paths], capture_output=True, text=True,
                           timeout=120)
    assert child.returncode == 0, f"the interpreter died ({child.returncode}): {child.stderr}"
    outcomes = json.loads(child.stdout)
    for path, outcome in zip(paths, outcomes):
        cli = run_xbt("dump", path, check=False)
        complaints = [line.removeprefix("xbt: ") for line in cli.stderr.decode().splitlines()]
        if "error" in outcome:
            assert cli.returncode in (1, 2), path
            if outcome["error"] == "ValueError":
                assert outcome["message"] in complaints, (path, outcome, complaints)
            else:  # OSError: the system's words and number, as the command gives them
                assert f"{path}: {outcome['strerror']}" in complaints, (outcome, complaints)
                assert outcome["errno"] > 0
        else:
            assert cli.returncode in (0, 1), path
            assert outcome["warnings"] == [c for c in complaints if "warning" in c], path
    by_name = dict(zip(names, outcomes))
    assert by_name["empty.bin"]["message"].endswith("empty (incomplete drop)")
    assert by_name["missing.bin"]["error"] == "FileNotFoundError"
    assert by_name["damaged_tag.bin"]["casts"] == 1  # read, with the damage told
    assert any("damaged record" in w for w in by_name["damaged_tag.bin"]["warnings"])
    for name in ("short.bin", "cut_record.bin", "cut_mqnc.nc", "classic_magic_only.nc",
                 "hdf5_magic_only.nc"):
        assert by_name[name]["error"] == "ValueError", name


def test_threads_read_at_once_as_one_alone():
    # The reading runs without the interpreter's lock; the netCDF library,
    # which is not safe from two threads at once, is called by one at a time.
    import threading
    files = [SOURCE / "examples" / "T5_00104.prf", *mqnc_files()[:2]] * 4
    alone = [xbt.read(f)[0].temperature.copy() for f in files]
    results = [None] * len(files)

    def take(i):
        results[i] = xbt.read(files[i])[0].temperature

    threads = [threading.Thread(target=take, args=(i,)) for i in range(len(files))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(np.array_equal(r, a, equal_nan=True) for r, a in zip(results, alone))
    assert len({id(r.base) for r in results}) == len(files)


def test_help_shows_the_docstrings():
    assert "Every cast of a file the toolkit reads" in xbt.read.__doc__
    assert "OSError" in xbt.read.__doc__ and "call_sign" in xbt.read.__doc__
    assert "Quality control" in xbt.qc.__doc__
    assert "equation" in xbt.sound_speed.__doc__
