"""Casts written in the forms the `xbt` command writes them.

Each function takes one xbt.Cast or an iterable of them. A file is written
whole or not at all: into a temporary file beside it, renamed over the name
only once complete; an existing file is replaced only with overwrite=True.
"""

import errno
import os
import time as _time

from . import _xbt


def _target(path, overwrite):
    path = os.fspath(path)
    if os.path.lexists(path) and not overwrite:
        raise FileExistsError(errno.EEXIST, "exists, not written over (overwrite=True replaces it)",
                              path)
    directory, name = os.path.split(path)
    temporary = os.path.join(directory, f".{name}.xbt{os.getpid()}.tmp")
    if os.path.lexists(temporary):
        os.unlink(temporary)
    return path, temporary


def _place(temporary, path):
    try:
        os.replace(temporary, path)
    except BaseException:
        if os.path.lexists(temporary):
            os.unlink(temporary)
        raise


def _write(path, data, overwrite):
    path, temporary = _target(path, overwrite)
    try:
        with open(temporary, "xb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
    except BaseException:
        if os.path.lexists(temporary):
            os.unlink(temporary)
        raise
    _place(temporary, path)
    return path


def to_netcdf(casts, path, *, layout="cruise", qc=True, sound_speed=False, correction=None,
              overwrite=False):
    """Writes casts as CF netCDF-4, the layouts `xbt netcdf` writes.

    layout "cruise": every cast in one contiguous ragged array of profiles
    (profile and obs dimensions, rowSize), as `xbt netcdf -o`; "profile":
    one cast in the NCEI orthogonal profile template (profile = 1, depth on
    z), as `xbt netcdf --per-profile`; "auto": "profile" for one cast with a
    depth at every level, else "cruise". Temperature flags are quality
    control's (qc=True, against the background of xbt.use_climatology) or
    0, no QC performed; sound_speed=True adds each level's UNESCO 1983 sound
    speed. Corrected casts (xbt.correct) carry their raw levels and their
    correction state; correction="ch14" (the scheme they went through) names
    it in the file's attributes as `xbt correct -o` does. Returns the path.
    """
    path, temporary = _target(path, overwrite)
    try:
        _xbt._write_netcdf(casts, temporary, layout, qc, sound_speed, f"xbt.to_netcdf {path}",
                           correction)
    except BaseException:
        if os.path.lexists(temporary):
            os.unlink(temporary)
        raise
    _place(temporary, path)
    return path


def to_bufr(casts, path=None, *, qc=True, centre=65535, sub_centre=0, errors="raise",
            overwrite=False):
    """WMO BUFR edition 4 messages of template 3 15 004, one per cast, as
    `xbt bufr` writes them: with quality control's 0 33 050 flag of each
    level (none with qc=False), the originating centre and sub-centre given
    (65535 claims no centre). A record or an export is encoded from its
    report (one without depths gives a message without levels, with a
    warning), any other cast from its own levels. A cast that gives no
    message (no position, launch time or depth) raises ValueError, or with
    errors="warn" is left out with a warning, as the command line leaves it.
    Returns the messages as bytes, or writes them to `path` and returns it.
    """
    data = _xbt._bufr(casts, qc, centre, sub_centre, errors)
    return data if path is None else _write(path, data, overwrite)


def _check_heading(bulletin, heading_time):
    designator, centre = bulletin
    if not (len(designator) == 6 and designator[:4].isascii() and designator[:4].isupper()
            and designator[:4].isalpha() and designator[4:].isdigit()):
        raise ValueError(f"bulletin: TTAAii is four capital letters and two digits (SOVX01), "
                         f"not {designator}")
    if not (len(centre) == 4 and centre.isascii() and centre.isalpha() and centre.isupper()):
        raise ValueError(f"bulletin: CCCC is four capital letters (KWBC), not {centre}")
    if heading_time is None:
        return _time.strftime("%d%H%M", _time.gmtime())
    ok = len(heading_time) == 6 and heading_time.isdigit()
    if ok:
        day, hour, minute = int(heading_time[:2]), int(heading_time[2:4]), int(heading_time[4:])
        ok = 1 <= day <= 31 and hour <= 23 and minute <= 59
    if not ok:
        raise ValueError("time: YYGGgg is day, hour and minute (UTC) in six digits (161200), "
                         f"not {heading_time}")
    return heading_time


def to_bathy(casts, *, levels=False, qc=True, bulletin=None, time=None, errors="raise"):
    """The FM 63 BATHY (JJVV) text of casts, as `xbt bathy` writes it: the
    inflection points, or the profile at every second metre with levels=True.
    With qc=True the message is built from the samples above the first level
    quality control rejects below the surface layer (a warning names what is
    left out). bulletin=("SOVX01", "KWBC") wraps the messages into one GTS
    bulletin, lines ended by CR CR LF, with `time` (YYGGgg, default now, UTC)
    in its heading. A cast that gives no message (no call sign, position or
    launch time, no level) raises ValueError, or with errors="warn" is left
    out with a warning, as the command line leaves it.
    """
    text = _xbt._bathy(casts, levels, qc, errors)
    if bulletin is None:
        return text
    heading_time = _check_heading(bulletin, time)
    if not text:
        raise ValueError("no bulletin: no cast gave a message")
    end = "\r\r\n"
    lines = ["ZCZC 001", f"{bulletin[0]} {bulletin[1]} {heading_time}"]
    lines += text.splitlines()
    lines.append("NNNN")
    return end.join(lines) + end


def to_survey(cast, format="csv", path=None, *, salinity="climatology", equation="unesco",
              thin=None, max_points=None, extend_to=None, qc=True, name=None, overwrite=False):
    """A cast's sound-speed profile in a survey format (xbt.SURVEY_FORMATS:
    csv, asvp, s12, caris, hypack, sonardyne, unb, elac, calc, mbsystem), as
    `xbt soundspeed` writes it: speeds by `equation` at the cast's latitude
    and at `salinity` ("climatology", the default: the export header's, else
    the climatology's at each level, else 35; or a number); with qc=True the
    levels above the end of the usable profile without the single rejected
    ones, the surface layer from the first good level; thinned to `thin` m/s
    and at most `max_points` levels; extended to `extend_to` metres (or to
    the sea floor, "floor") with the climatology, else on the line to the
    deep-ocean value. `name` names the cast in the file's header (default
    the stem of the file it was read from, "_N" added for the N-th cast of a
    file of several). Returns the text, or writes it
    to `path` and returns it.
    """
    if not isinstance(cast, _xbt.Cast):
        raise TypeError("to_survey takes one xbt.Cast")
    text = _xbt._survey(cast, format, salinity, equation, thin, max_points, extend_to, qc, name)
    return text if path is None else _write(path, text.encode("latin-1"), overwrite)
