#!/usr/bin/python3
"""Writes background_table.txt: the background at a few positions, looked up
with python3-netcdf4 and numpy straight from Debian's ferret-datasets files,
for the C++ reader's test to hold its own lookups against.

    /usr/bin/python3 tests/climatology/background_table.py [DATA_DIR] > tests/climatology/background_table.txt

Per position: a line "position LAT LON FLOOR_SHALLOWEST FLOOR_DEEPEST", then
one line "DEPTH TEMPERATURE SALINITY" per standard depth of the column.
The climatology is bilinear between the four cell centres around the
position over the cells holding ocean at each depth (the nearest ocean cell
within two cells when none of the four does at the surface); the sea floor
is the shallowest and deepest ETOPO5 depth of the 5 x 5 cells around the
nearest grid point, land counting as 0 m.
"""
import sys

import numpy as np
from netCDF4 import Dataset

POSITIONS = [
    (-21.19729, 150.12445),   # T7_00070, on the shelf of the Coral Sea
    (22.99374, -17.19362),    # T5_00002, off West Africa
    (10.0987, -60.05332),     # T5_XBT1_CAST_06, off Trinidad
    (-9.15148, -169.198),     # TD_00822, open Pacific
    (43.0602, 6.73769),       # T5_00014a, on the coast: the nearest ocean cell
    (0.25, 179.95),           # either side of the date line
    (0.25, -179.95),
    (20.0, 20.0),             # the first cell centre's edge: x from 20.5 E
    (-65.0, 140.0),           # off Antarctica
]

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/ferret-vis/data"
    lev = Dataset(folder + "/levitus_climatology.cdf")
    lev.set_auto_mask(False)
    x = lev["XAXLEVITR"][:]
    y = lev["YAXLEVITR"][:]
    z = lev["ZAXLEVITR"][:]
    temp = lev["TEMP"][:].astype(np.float64)
    salt = lev["SALT"][:].astype(np.float64)
    top = Dataset(folder + "/etopo5.cdf")
    top.set_auto_mask(False)
    ex = top["ETOPO05_X"][:]
    ey = top["ETOPO05_Y"][:]
    rose = top["ROSE"][:].astype(np.float64)

    def ocean(v):
        return np.isfinite(v) & (np.abs(v) < 1e9)

    dx = (x[-1] - x[0]) / (len(x) - 1)
    dy = (y[-1] - y[0]) / (len(y) - 1)
    for lat, lon in POSITIONS:
        fx = ((lon - x[0]) % 360.0) / dx
        fy = min(max((lat - y[0]) / dy, 0.0), len(y) - 1.0)
        i0, j0 = int(np.floor(fx)) % len(x), min(int(np.floor(fy)), len(y) - 1)
        wx, wy = fx - np.floor(fx), fy - j0
        def column(j, i, wy, wx):
            j1, i1 = min(j + 1, len(y) - 1), (i + 1) % len(x)
            cells = [(j, i, (1 - wy) * (1 - wx)), (j, i1, (1 - wy) * wx),
                     (j1, i, wy * (1 - wx)), (j1, i1, wy * wx)]
            rows = []
            for k in range(len(z)):
                have = [(w, temp[k, cj, ci], salt[k, cj, ci]) for cj, ci, w in cells
                        if ocean(temp[k, cj, ci]) and ocean(salt[k, cj, ci])]
                if not have:
                    break
                weight = sum(w for w, _, _ in have)
                if weight > 0:
                    t = sum(w * tv for w, tv, _ in have) / weight
                    s = sum(w * sv for w, _, sv in have) / weight
                else:
                    t = np.mean([tv for _, tv, _ in have])
                    s = np.mean([sv for _, _, sv in have])
                rows.append((z[k], t, s))
            return rows
        rows = column(j0, i0, wy, wx)
        if not rows:
            ni, nj = int(round(fx)) % len(x), min(max(int(round(fy)), 0), len(y) - 1)
            best = None
            for dj in range(-2, 3):
                for di in range(-2, 3):
                    cj, ci = nj + dj, (ni + di) % len(x)
                    if not 0 <= cj < len(y):
                        continue
                    if not (ocean(temp[0, cj, ci]) and ocean(salt[0, cj, ci])):
                        continue
                    d = np.hypot(nj + dj - fy, ni + di - fx)
                    if best is None or d < best[0]:
                        best = (d, cj, ci)
            if best:
                rows = column(best[1], best[2], 0.0, 0.0)
        gdx = (ex[-1] - ex[0]) / (len(ex) - 1)
        gdy = (ey[-1] - ey[0]) / (len(ey) - 1)
        ci = int(round(((lon - ex[0]) % 360.0) / gdx)) % len(ex)
        cj = min(max(int(round((lat - ey[0]) / gdy)), 0), len(ey) - 1)
        depths = [max(0.0, -rose[rj, (ci + di) % len(ex)])
                  for rj in range(cj - 2, cj + 3) if 0 <= rj < len(ey)
                  for di in range(-2, 3) if ocean(rose[rj, (ci + di) % len(ex)])]
        print("position %.5f %.5f %.1f %.1f" % (lat, lon, min(depths), max(depths)))
        for depth, t, s in rows:
            print("%g %.5f %.5f" % (depth, t, s))

main()
