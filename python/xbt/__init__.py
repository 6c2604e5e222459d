"""XBT profiles in Python, over the XBT toolkit's library.

    import xbt
    casts = xbt.read("T5_00003.EDF")          # every cast of a file, as xbt.Cast
    cast = casts[0]
    cast.depth, cast.temperature              # numpy arrays viewing the cast
    flags = xbt.qc(cast).flag                 # IODE flag per level
    speed = xbt.sound_speed(cast)             # m/s per level
    corrected = xbt.correct(cast, "ch14")     # Cheng et al. (2014), a new cast

xbt.read takes every file the toolkit reads; xarray.open_dataset(path,
engine="xbt") gives the CF profiles the toolkit writes, and ds.xbt offers
quality control, sound speed, the corrections and the writers on a dataset (once xarray has
loaded the engine, as it does at its first open_dataset, or after
`import xbt.accessor`).
Errors are exceptions in the words of the `xbt` command line; what a reader
has to say about a file comes as warnings (xbt.XbtWarning).
"""

import sys as _sys

from ._xbt import (
    CORRECTION_SCHEMES,
    QC_TESTS,
    QC_THRESHOLDS,
    SOUND_SPEED_EQUATIONS,
    SURVEY_FORMATS,
    Cast,
    ExtraColumn,
    FlagColumn,
    QcResult,
    XbtWarning,
    __version__,
    background,
    correct,
    correction,
    fall_rate_depth,
    qc,
    read,
    sound_speed,
    use_climatology,
)
from .writers import to_bathy, to_bufr, to_netcdf, to_survey

# ds.xbt: registered now when xarray is already imported, else when xarray
# loads the engine (it does at its first open_dataset), so that `import xbt`
# alone does not pay for importing xarray and pandas.
if "xarray" in _sys.modules:
    from . import accessor as _accessor  # noqa: F401

__all__ = [
    "CORRECTION_SCHEMES",
    "Cast",
    "ExtraColumn",
    "FlagColumn",
    "QcResult",
    "XbtWarning",
    "QC_TESTS",
    "QC_THRESHOLDS",
    "SOUND_SPEED_EQUATIONS",
    "SURVEY_FORMATS",
    "background",
    "correct",
    "correction",
    "fall_rate_depth",
    "qc",
    "read",
    "sound_speed",
    "to_bathy",
    "to_bufr",
    "to_netcdf",
    "to_survey",
    "use_climatology",
]
