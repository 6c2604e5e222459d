"""ds.xbt: the toolkit's functions on a dataset of the CF profiles it writes:
casts, qc(), sound_speed(), correct(), to_bufr(), to_bathy(), to_netcdf().

A dataset opened with engine="xbt" keeps the casts it was made from, and
ds.xbt works on them while the dataset still holds their profiles and
levels as they came (the writers then give the command line's bytes). A
dataset selected from, combined, or opened otherwise (a file written by
xbt.to_netcdf or `xbt netcdf`, opened with the netCDF engine) has its casts
made from its variables: both layouts, one profile on z or the ragged
profile and obs arrays with rowSize, are understood.
"""

import numpy as np
import xarray

from . import _xbt
from .dataset_casts import casts_of_dataset, dataset_of_casts, keep_casts


@xarray.register_dataset_accessor("xbt")
class XbtAccessor:
    """The toolkit's functions on a dataset of its CF profiles."""

    def __init__(self, dataset):
        self._dataset = dataset

    @property
    def casts(self):
        """The dataset's casts, as xbt.Cast, in profile order."""
        return casts_of_dataset(self._dataset)

    def qc(self, *, checked_at=None):
        """Quality control of every level: a Dataset with the IODE flag and
        the tests' bits of each level on the dataset's level dimensions, and
        the flag of each profile."""
        casts = self.casts
        results = [_xbt.qc(cast, checked_at=checked_at) for cast in casts]
        like = self._dataset["temperature"]
        flags = self._fill([r.flag for r in results], like, 9, np.uint8)
        tests = self._fill([r.tests for r in results], like, 0, np.uint32)
        profile_dim = "profile" if "profile" in self._dataset.dims else None
        profile_flag = np.array([r.profile_flag for r in results], dtype=np.uint8)
        meanings = "no_qc_performed good_data probably_good_data bad_data_that_are_potentially_" \
                   "correctable bad_data value_changed missing_value"
        return xarray.Dataset(
            {"temperature_qc": (like.dims, flags,
                                {"long_name": "quality flag of sea water temperature",
                                 "standard_name": "sea_water_temperature status_flag",
                                 "flag_values": np.array([0, 1, 2, 3, 4, 5, 9], np.int8),
                                 "flag_meanings": meanings}),
             "qc_tests": (like.dims, tests,
                          {"long_name": "tests of automatic quality control that flagged the level",
                           "flag_masks": np.array([1 << i for i in range(len(_xbt.QC_TESTS))],
                                                  np.uint32),
                           "flag_meanings": " ".join(_xbt.QC_TESTS)}),
             "profile_qc": ((profile_dim,) if profile_dim else (), profile_flag
                            if profile_dim else profile_flag[0],
                            {"long_name": "quality flag of the whole profile"})},
            coords=like.coords)

    def sound_speed(self, *, salinity=None, equation="unesco"):
        """Sound speed of every level as a DataArray laid out as temperature,
        by `equation` of xbt.SOUND_SPEED_EQUATIONS at each cast's latitude,
        with the cast's salinity (else 35, or `salinity` when given)."""
        speeds = [_xbt.sound_speed(cast, salinity=salinity, equation=equation)
                  for cast in self.casts]
        like = self._dataset["temperature"]
        attrs = {"long_name": "speed of sound in sea water",
                 "standard_name": "speed_of_sound_in_sea_water", "units": "m s-1",
                 "comment": f"{equation}: {_xbt.SOUND_SPEED_EQUATIONS[equation]}"}
        return xarray.DataArray(self._fill(speeds, like, np.nan, float), dims=like.dims,
                                coords=like.coords, name="sound_speed", attrs=attrs)

    def correct(self, scheme="h95", *, qc=True):
        """The dataset of the casts corrected by `scheme` (xbt.correct: "h95",
        "h95-linear", "ch14"), laid out as this one, with the raw depths and
        temperatures beside the corrected ones and each cast's correction
        state, as `xbt correct -o` writes them; casts the scheme does not
        cover are in it unchanged (a warning names each)."""
        corrected = [_xbt.correct(cast, scheme) for cast in self.casts]
        layout = "cruise" if "rowSize" in self._dataset else "auto"
        dataset = dataset_of_casts(corrected, layout=layout, qc=qc, correction=scheme,
                                   name=f"ds.xbt.correct({scheme!r})")
        return keep_casts(dataset, corrected)

    def to_bufr(self, path=None, **options):
        """The casts as BUFR 3 15 004 messages (xbt.to_bufr)."""
        from .writers import to_bufr
        return to_bufr(self.casts, path, **options)

    def to_bathy(self, **options):
        """The casts as BATHY text (xbt.to_bathy)."""
        from .writers import to_bathy
        return to_bathy(self.casts, **options)

    def to_netcdf(self, path, **options):
        """The casts as the toolkit's CF netCDF (xbt.to_netcdf)."""
        from .writers import to_netcdf
        return to_netcdf(self.casts, path, **options)

    def _fill(self, per_cast, like, fill, dtype):
        """Values of each cast laid out as `like` (the temperature variable)."""
        if "rowSize" in self._dataset:
            return np.concatenate(per_cast).astype(dtype) if per_cast else np.empty(0, dtype)
        dims = like.dims
        out = np.full([like.sizes[d] for d in dims if d != "z"] + [like.sizes["z"]], fill, dtype)
        rows = out.reshape(-1, like.sizes["z"])
        for i, values in enumerate(per_cast):
            rows[i, :len(values)] = values
        order = [d for d in dims if d != "z"] + ["z"]
        return np.transpose(out, [order.index(d) for d in dims])
