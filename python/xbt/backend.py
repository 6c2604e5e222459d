"""The xarray backend: xarray.open_dataset(path, engine="xbt").

Any file the toolkit reads opens as the CF profiles the toolkit writes, the
very bytes `xbt netcdf` would write for it, so that variables, attributes,
flags and their CF flag attributes are the command's:

- a file of one cast with a depth at every level opens as one profile on a
  depth axis (the NCEI orthogonal template of `xbt netcdf --per-profile`:
  dimensions profile = 1 and z, z the depth coordinate). One drop is a
  profile against depth, selectable by depth (ds.sel(z=500,
  method="nearest")), and a directory of drops combines into one dataset
  with xarray.open_mfdataset(paths, engine="xbt", combine="nested",
  concat_dim="profile"), aligned on depth.
- a file of several casts (a cruise, a WOD file) opens as the contiguous
  ragged array of `xbt netcdf -o` (dimensions profile and obs, rowSize
  counting each profile's levels): casts of different lengths without
  padding. layout="cruise" asks for it for one cast too.

The file is read by the library (xbt.read), its casts written by the
toolkit's netCDF writer into a temporary netCDF-4 file whose bytes are held
in memory, and opened from there through netCDF4, lazily: nothing is decoded
before it is asked for. Times are decoded (datetime64), temperature_qc carries
flag_values and flag_meanings.
"""

import os

from xarray.backends import BackendEntrypoint
from xarray.backends.locks import HDF5_LOCK, NETCDFC_LOCK

# ds.xbt is registered when xarray loads the engine.
from . import _xbt, accessor  # noqa: F401
from .dataset_casts import dataset_of_casts, keep_casts

# Name endings of the files the toolkit reads that no other engine claims.
_EXTENSIONS = (".edf", ".prf", ".bin", ".bufr")


def _path_of(filename_or_obj):
    """The path named, or None for what is no path (bytes of a file, a file
    object)."""
    if isinstance(filename_or_obj, (str, os.PathLike)):
        return os.fsdecode(filename_or_obj)
    return None


class XbtBackendEntrypoint(BackendEntrypoint):
    """Opens any file the XBT toolkit reads (records, MK21 exports, netCDF of
    every layout it knows, BUFR, WOD) as the CF profiles `xbt netcdf` writes.
    read_options are xbt.read's keywords (call_sign=..., probe=...)."""

    description = "XBT casts of every format the XBT toolkit reads, as the CF profiles it writes"
    url = "https://github.com/xbt-toolkit/xbt#python"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "layout", "qc",
                               "sound_speed", "read_options")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, layout="auto", qc=True,
                     sound_speed=False, read_options=None, mask_and_scale=True,
                     decode_times=True, concat_characters=True, decode_coords=True,
                     use_cftime=None, decode_timedelta=None):
        path = _path_of(filename_or_obj)
        if path is None:
            raise TypeError("the xbt engine reads files by their path, not "
                            f"{type(filename_or_obj).__name__}")
        with NETCDFC_LOCK, HDF5_LOCK:  # the file may be netCDF
            casts = _xbt.read(path, **(read_options or {}))
        dataset = dataset_of_casts(casts, layout=layout, qc=qc, sound_speed=sound_speed, name=path,
                                drop_variables=drop_variables, mask_and_scale=mask_and_scale,
                                decode_times=decode_times, concat_characters=concat_characters,
                                decode_coords=decode_coords, use_cftime=use_cftime,
                                decode_timedelta=decode_timedelta)
        return keep_casts(dataset, casts)

    def guess_can_open(self, filename_or_obj):
        path = _path_of(filename_or_obj)
        if path is None:
            return False
        if path.lower().endswith(_EXTENSIONS):
            return True
        return _xbt._kind(path) in ("record", "edf", "prf", "bufr", "wod-ascii")
