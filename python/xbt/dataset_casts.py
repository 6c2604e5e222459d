"""Casts to datasets and back, which the ds.xbt accessor and the xarray
backend both need: the CF dataset `xbt netcdf` writes for casts, and the
casts of a dataset of those profiles (the casts it was opened from while it
still holds their profiles and levels as they came, else casts made from its
variables: one profile on z, or the ragged profile and obs arrays with
rowSize).
"""

import os
import tempfile

import numpy as np
from xarray.backends.locks import HDF5_LOCK, NETCDFC_LOCK

from . import _xbt

_TAG = "xbt_casts"


def _text(value):
    if isinstance(value, bytes):
        value = value.decode("utf-8", "replace")
    return str(value).rstrip("\x00 ")


def _per_profile(dataset, name):
    return dataset[name].values.reshape(-1) if name in dataset else None


def _number(values, i):
    if values is None:
        return np.nan
    value = float(values[i])
    return value if np.isfinite(value) else np.nan


def _code(values, i):
    value = _number(values, i)
    return None if np.isnan(value) else int(value)


def _levels(dataset):
    """Each profile's depths and temperatures, in the dataset's level order."""
    if "rowSize" in dataset:
        sizes = dataset["rowSize"].values.astype(int)
        depth = dataset["depth"].values.astype(float)
        temperature = dataset["temperature"].values.astype(float)
        ends = np.cumsum(sizes)
        return [(depth[end - size:end], temperature[end - size:end])
                for size, end in zip(sizes, ends)]
    if "z" in dataset.dims and "temperature" in dataset:
        depth = dataset["z"].values.astype(float)
        temperature = dataset["temperature"].transpose(..., "z").values.astype(float)
        return [(depth, row) for row in temperature.reshape(-1, depth.size)]
    raise ValueError("not a dataset of the toolkit's CF profiles (neither rowSize nor z)")


def _made_casts(dataset):
    levels = _levels(dataset)
    lat, lon, time = (_per_profile(dataset, name) for name in ("lat", "lon", "time"))
    call_sign, ship_name = _per_profile(dataset, "call_sign"), _per_profile(dataset, "ship_name")
    probe, recorder = _per_profile(dataset, "instrument_type"), _per_profile(dataset, "recorder_type")
    water_depth = _per_profile(dataset, "total_water_depth")
    casts = []
    for i, (depth, temperature) in enumerate(levels):
        when = None if time is None or np.isnat(time[i]) else time[i]
        casts.append(_xbt.Cast(
            depth, temperature, latitude=_number(lat, i), longitude=_number(lon, i), time=when,
            call_sign=_text(call_sign[i]) if call_sign is not None else "",
            ship_name=_text(ship_name[i]) if ship_name is not None else "",
            probe_code=_code(probe, i), recorder_code=_code(recorder, i),
            water_depth=_number(water_depth, i)))
    return casts


def _still_holds(dataset, casts):
    """Whether the dataset holds the kept casts' profiles and levels as they came."""
    try:
        levels = _levels(dataset)
    except (KeyError, ValueError):
        return False
    if len(levels) != len(casts):
        return False
    lat = _per_profile(dataset, "lat")
    for i, (cast, (depth, _)) in enumerate(zip(casts, levels)):
        if depth.size != len(cast):
            return False
        if lat is not None and not np.isclose(_number(lat, i), cast.latitude, equal_nan=True):
            return False
        if not np.allclose(depth, cast.depth, atol=1e-3, equal_nan=True):
            return False
    return True


def casts_of_dataset(dataset):
    """The casts of a dataset of the toolkit's CF profiles, as xbt.Cast."""
    kept = dataset.encoding.get(_TAG)
    if kept is not None and _still_holds(dataset, kept):
        return list(kept)
    return _made_casts(dataset)


def keep_casts(dataset, casts):
    """Marks a dataset as made from `casts` (the backend does it)."""
    dataset.encoding[_TAG] = tuple(casts)
    return dataset


def _netcdf_bytes(casts, layout, qc, sound_speed, command_line, correction=None):
    """The netCDF-4 bytes `xbt netcdf` writes for casts."""
    with tempfile.TemporaryDirectory(prefix="xbt-open-") as directory:
        path = os.path.join(directory, "casts.nc")
        # The locks xarray holds around the netCDF and HDF5 libraries, so that
        # its threads (dask's among them) never call them beside ours.
        with NETCDFC_LOCK, HDF5_LOCK:
            _xbt._write_netcdf(casts, path, layout, qc, sound_speed, command_line, correction)
        with open(path, "rb") as written_file:
            return written_file.read()


def dataset_of_casts(casts, *, layout="auto", qc=True, sound_speed=False, correction=None,
                     name="casts", drop_variables=None, **decoding):
    """The CF dataset of casts, as xarray.open_dataset(..., engine="xbt")
    gives it for a file that holds them; `correction` names the scheme the
    casts went through, as xbt.to_netcdf does."""
    import netCDF4
    from xarray.backends import NetCDF4DataStore
    from xarray.backends.store import StoreBackendEntrypoint

    data = _netcdf_bytes(casts, layout, qc, sound_speed,
                         f"xarray.open_dataset({name!r}, engine='xbt')", correction)
    with NETCDFC_LOCK, HDF5_LOCK:
        nc = netCDF4.Dataset(name, mode="r", memory=data)
    store = NetCDF4DataStore(nc)
    dataset = StoreBackendEntrypoint().open_dataset(store, drop_variables=drop_variables,
                                                    **decoding)
    dataset.set_close(store.close)
    return dataset
