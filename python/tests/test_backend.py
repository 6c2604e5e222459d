"""The xarray engine and the ds.xbt accessor: the engine is listed and
guessed for our files, each format opens as the CF profiles `xbt netcdf`
writes for it, lazy selection equals eager values, a directory of exports
combines, a corrupted file raises; the accessor's functions give what the
module's give for the same casts."""

import ast
import pathlib
import subprocess
import sys

import numpy as np
import pytest
import xarray

import xbt
from conftest import CALL_SIGN, SOURCE, data_file, data_files, edf_exports, mqnc_files, run_xbt
from xbt.backend import XbtBackendEntrypoint

EXAMPLE = SOURCE / "examples" / "T5_00104.prf"


def test_the_engine_is_listed_by_its_entry_point():
    engines = xarray.backends.list_engines()
    assert "xbt" in engines
    assert isinstance(engines["xbt"], XbtBackendEntrypoint)


def test_the_engine_is_guessed_for_our_files_and_not_for_netcdf(records, tmp_path):
    backend = XbtBackendEntrypoint()
    renamed = tmp_path / "drop.data"
    renamed.write_bytes(records[0].read_bytes())  # a record under another name
    assert backend.guess_can_open(str(EXAMPLE)) and backend.guess_can_open(renamed)
    xbt.to_netcdf(xbt.read(EXAMPLE), tmp_path / "ours.nc")
    assert not backend.guess_can_open(tmp_path / "ours.nc")  # the netCDF engine opens those
    (tmp_path / "notes.txt").write_text("hello")
    assert not backend.guess_can_open(tmp_path / "notes.txt")
    # Without engine=, xarray finds ours by the guess.
    with xarray.open_dataset(renamed) as ds:
        assert ds.sizes["z"] == len(xbt.read(records[0])[0])


def package_imports():
    """Each module of the package and the package modules it imports, at its
    top or inside a function."""
    graph = {}
    for path in pathlib.Path(xbt.__file__).parent.glob("*.py"):
        imported = set()
        for node in ast.walk(ast.parse(path.read_text())):
            if isinstance(node, ast.ImportFrom) and node.level == 1:
                imported |= {node.module} if node.module else {a.name for a in node.names}
        graph[path.stem] = imported & {p.stem for p in path.parent.glob("*.py")}
    return graph


def test_the_package_modules_import_one_another_without_a_cycle():
    graph = package_imports()
    assert "accessor" in graph["backend"]  # the graph is read
    done, visiting = set(), []

    def visit(module):
        assert module not in visiting, " -> ".join(visiting + [module])
        if module not in done:
            visiting.append(module)
            for imported in graph[module]:
                visit(imported)
            visiting.pop()
            done.add(module)

    for module in graph:
        visit(module)
    # The engine registers ds.xbt when xarray loads it, xbt.accessor unasked.
    script = "import xarray, xbt.backend\nassert hasattr(xarray.Dataset(), 'xbt')\n"
    ran = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert ran.returncode == 0, ran.stderr


def same_attributes(a, b):
    return a.keys() == b.keys() and all(np.array_equal(a[k], b[k]) for k in a)


def test_one_drop_opens_as_the_command_writes_it(tmp_path):
    export = data_file("xbt/edf_mk21/hyo2ssm__T5_00003.EDF")
    run_xbt("netcdf", "--per-profile", "--output-dir", tmp_path, export)
    (written,) = tmp_path.iterdir()
    with xarray.open_dataset(export, engine="xbt") as ours, \
            xarray.open_dataset(written, engine="netcdf4") as theirs:
        assert dict(ours.sizes) == dict(theirs.sizes) == {"profile": 1, "z": 2907, **{
            k: v for k, v in theirs.sizes.items() if k.endswith("strlen")}}
        assert set(ours.variables) == set(theirs.variables)
        for name in theirs.variables:
            assert same_attributes(ours[name].attrs, theirs[name].attrs), name
            assert ours[name].dtype == theirs[name].dtype, name
            assert np.array_equal(ours[name].values, theirs[name].values,
                                  equal_nan=ours[name].dtype.kind == "f"), name
        skip = {"history", "date_created"}
        assert same_attributes({k: v for k, v in ours.attrs.items() if k not in skip},
                               {k: v for k, v in theirs.attrs.items() if k not in skip})
        assert ours["time"].dtype == np.dtype("datetime64[ns]")
        assert ours["time"].values[0] == np.datetime64("2011-03-22T07:31:24")  # the export's second
        flags = ours["temperature_qc"]
        assert flags.attrs["flag_meanings"].split()[1] == "good_data"
        assert list(flags.attrs["flag_values"]) == [0, 1, 2, 3, 4, 5, 9]
        assert ours["temperature"].attrs["ancillary_variables"] == "temperature_qc"


@pytest.mark.parametrize("layout, dims", [("auto", {"profile", "z"}), ("cruise", {"profile", "obs"})])
def test_every_format_opens(records, layout, dims):
    files = [EXAMPLE, records[0], *edf_exports()[:2], *mqnc_files()[:1]]
    for path in files:
        (cast,) = xbt.read(path)
        with xarray.open_dataset(path, engine="xbt", layout=layout) as ds:
            assert dims <= set(ds.dims), path
            temperature = ds["temperature"].values.reshape(-1)
            assert np.allclose(temperature, cast.temperature.astype(np.float32), equal_nan=True)
            if "rowSize" in ds:
                assert ds["rowSize"].values.tolist() == [len(cast)]


def test_a_file_of_several_casts_opens_as_the_ragged_collection(tmp_path):
    casts = [c for e in (edf_exports()[:4] or [EXAMPLE, EXAMPLE]) for c in xbt.read(e)]
    path = xbt.to_netcdf(casts, tmp_path / "cruise.nc")
    with xarray.open_dataset(path, engine="xbt") as ds:
        assert ds.sizes["profile"] == len(casts)
        assert ds.sizes["obs"] == sum(len(c) for c in casts)
        assert ds["rowSize"].attrs["sample_dimension"] == "obs"


@pytest.mark.parametrize("folder, pattern", [("wod", "*.dat"), ("bufr", "*")], ids=str)
def test_wod_and_bufr_files_open_as_the_ragged_collection(folder, pattern):
    for path in data_files(folder, pattern):
        casts = xbt.read(path)
        assert XbtBackendEntrypoint().guess_can_open(path), path  # by content or name
        with xarray.open_dataset(path, engine="xbt", layout="cruise") as ds:
            assert ds["rowSize"].values.tolist() == [len(c) for c in casts], path
            assert np.allclose(ds["temperature"].values,
                               np.concatenate([c.temperature for c in casts]).astype(np.float32),
                               equal_nan=True), path


def test_lazy_selection_equals_eager_values():
    export = edf_exports()[0] if edf_exports() else EXAMPLE
    with xarray.open_dataset(export, engine="xbt") as lazy:
        assert not lazy["temperature"].variable._in_memory
        eager = lazy.load()
    with xarray.open_dataset(export, engine="xbt") as lazy:
        picked = lazy["temperature"].isel(profile=0, z=slice(100, 400, 3))
        assert not picked.variable._in_memory
        assert np.array_equal(picked.values, eager["temperature"].values[0, 100:400:3])
        near = lazy.sel(z=500.0, method="nearest")
        assert float(near["temperature"][0]) == float(
            eager["temperature"].sel(z=500.0, method="nearest")[0])
        assert np.array_equal(lazy["temperature_qc"][0, ::50].values,
                              eager["temperature_qc"].values[0, ::50])


def test_a_directory_of_exports_combines():
    folder = data_file("xbt/edf_mk21/hyo2ssm__T5_00003.EDF").parent
    pattern = str(folder / "*T5_*")
    exports = sorted(folder.glob("*T5_*"))
    with xarray.open_mfdataset(pattern, engine="xbt", combine="nested", concat_dim="profile",
                               read_options={"call_sign": CALL_SIGN}) as ds:
        assert ds.sizes["profile"] == len(exports)
        deepest = max(len(xbt.read(e)[0]) for e in exports)
        assert ds.sizes["z"] >= deepest
        for i, export in enumerate(sorted(exports)):
            cast = xbt.read(export)[0]
            row = ds["temperature"].isel(profile=i).sel(z=cast.depth.astype(np.float32)).values
            assert np.allclose(row, cast.temperature.astype(np.float32), equal_nan=True), export


def test_a_corrupted_file_raises(tmp_path):
    broken = tmp_path / "broken.bin"
    broken.write_bytes(b"\x01\x02\x03garbage")
    with pytest.raises(ValueError, match="broken.bin: holds no drop: not an XBT record"):
        xarray.open_dataset(broken, engine="xbt")
    with pytest.raises(FileNotFoundError):
        xarray.open_dataset(tmp_path / "missing.EDF", engine="xbt")
    with pytest.raises(TypeError, match="reads files by their path"):
        XbtBackendEntrypoint().open_dataset(b"bytes")


# ---- ds.xbt ----------------------------------------------------------------

def test_the_accessor_works_on_the_casts_it_was_opened_from(records):
    (cast,) = xbt.read(records[0])
    with xarray.open_dataset(records[0], engine="xbt") as ds:
        (kept,) = ds.xbt.casts
        assert kept.source == str(records[0])
        checked = ds.xbt.qc()
        assert np.array_equal(checked["temperature_qc"].values[0], xbt.qc(cast).flag)
        assert checked["profile_qc"].values.tolist() == [xbt.qc(cast).profile_flag]
        assert np.array_equal(ds.xbt.sound_speed().values[0], xbt.sound_speed(cast),
                              equal_nan=True)
        assert ds.xbt.to_bathy() == xbt.to_bathy(cast)
        assert ds.xbt.to_bufr() == xbt.to_bufr(cast)


def test_the_accessor_makes_casts_of_a_selection_and_of_other_files(tmp_path):
    casts = [c for e in (edf_exports()[:3] or [EXAMPLE, EXAMPLE]) for c in xbt.read(e)]
    path = xbt.to_netcdf(casts, tmp_path / "cruise.nc")
    with xarray.open_dataset(path, engine="netcdf4") as ds:
        made = ds.xbt.casts
        assert [len(c) for c in made] == [len(c) for c in casts]
        for ours, theirs in zip(made, casts):
            assert np.allclose(ours.depth, theirs.depth, atol=1e-4, equal_nan=True)
            assert ours.probe_code == theirs.probe_code and ours.time == theirs.time
        speeds = ds.xbt.sound_speed()
        assert speeds.dims == ("obs",) and speeds.sizes["obs"] == ds.sizes["obs"]
    with xarray.open_dataset(casts[0].source, engine="xbt") as ds:
        shallow = ds.isel(z=slice(0, 100))
        (cut,) = shallow.xbt.casts
        assert len(cut) == 100 and cut.source == ""
        assert shallow.xbt.qc()["temperature_qc"].shape == (1, 100)
