#!/usr/bin/python3
"""The Python side of the harness's python cases.

  python_read.py FILE...          every file through xbt.read, each cast's
                                  depth and temperature taken as numpy arrays
                                  (what bench/cast_reading.cpp reads in C++);
                                  prints the time of the reading loop
  python_read.py --open N FILE    xarray.open_dataset(FILE, engine="xbt") and
                                  its values loaded, N times after one untimed
                                  open; prints the median and slowest in ms

Run with Debian's /usr/bin/python3 and PYTHONPATH at a build's python/.
"""

import statistics
import sys
import time


def read(files):
    import numpy  # noqa: F401 (the arrays' module, imported before the timing)
    import xbt
    casts = levels = 0
    started = time.perf_counter()
    for path in files:
        for cast in xbt.read(path):
            depth, temperature = cast.depth, cast.temperature
            casts += 1
            levels += min(depth.size, temperature.size)
    took = time.perf_counter() - started
    print("%d casts, %d levels; reading %.4f s" % (casts, levels, took))


def open_many(count, path):
    import xarray
    import xbt  # noqa: F401 (the engine's package, imported before the first timing)
    started = time.perf_counter()
    xarray.open_dataset(path, engine="xbt").load().close()
    first = time.perf_counter() - started
    times = []
    for _ in range(count):
        started = time.perf_counter()
        dataset = xarray.open_dataset(path, engine="xbt")
        dataset.load()
        dataset.close()
        times.append(time.perf_counter() - started)
    print("open_dataset of one drop, loaded: median %.1f ms, slowest %.1f ms over %d opens; "
          "first open %.1f ms" % (1000 * statistics.median(times), 1000 * max(times), count,
                                  1000 * first))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--open"]:
        open_many(int(sys.argv[2]), sys.argv[3])
    else:
        read(sys.argv[1:])
