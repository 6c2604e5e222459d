#!/usr/bin/python3
"""Writes the TEOS-10 tables the seawater tests read, from Debian's python3-gsw.

Run once (apt-get install python3-gsw) and commit the output:
  /usr/bin/python3 tests/seawater/make_teos10_table.py tests/seawater
teos10_sound_speed.txt: practical salinity, Conservative Temperature, sea
pressure and gsw.sound_speed at the reference salinity (no anomaly).
teos10_p_from_z.txt: height, latitude and gsw.p_from_z.
teos10_ct_from_t.txt: practical salinity, in-situ temperature, sea pressure,
gsw.pt0_from_t, gsw.CT_from_t and gsw.sound_speed at that CT, all at the
reference salinity.
teos10_speed_at_depth.txt: practical salinity, in-situ temperature, depth,
latitude and the sound speed at the pressure gsw.p_from_z gives there.
"""
import sys

import gsw

out = sys.argv[1] if len(sys.argv) > 1 else "."

with open(f"{out}/teos10_sound_speed.txt", "w") as f:
    f.write(f"# gsw {gsw.__version__}: SP CT p sound_speed(SR_from_SP(SP), CT, p)\n")
    for sp in (0, 5, 20, 30, 33.5, 35, 36, 38, 40, 42):
        for ct in (-2, 0, 2, 5, 10, 15, 20, 25, 30, 35, 40):
            for p in (0, 10, 100, 500, 1000, 2000, 4000, 6000, 8000, 10000):
                c = float(gsw.sound_speed(gsw.SR_from_SP(sp), ct, p))
                f.write(f"{sp!r} {ct!r} {p!r} {c!r}\n")

with open(f"{out}/teos10_p_from_z.txt", "w") as f:
    f.write(f"# gsw {gsw.__version__}: z lat p_from_z(z, lat)\n")
    for z in (0, -1, -10, -100, -500, -1000, -2000, -5000, -8000, -11000):
        for lat in (-90, -60, -30, -0.5, 0, 15, 30, 45, 75, 90):
            p = float(gsw.p_from_z(z, lat))
            f.write(f"{z!r} {lat!r} {p!r}\n")

with open(f"{out}/teos10_ct_from_t.txt", "w") as f:
    f.write(f"# gsw {gsw.__version__}: SP t p pt0_from_t(SR, t, p) CT_from_t(SR, t, p) "
            "sound_speed(SR, CT, p), SR = SR_from_SP(SP)\n")
    for sp in (0, 5, 20, 33.5, 35, 38, 42):
        for t in (-2, -1, 0, 1, 4, 10, 20, 30, 40):
            for p in (0, 50, 1000, 3000, 6000, 10000):
                sr = gsw.SR_from_SP(sp)
                pt0 = float(gsw.pt0_from_t(sr, t, p))
                ct = float(gsw.CT_from_t(sr, t, p))
                c = float(gsw.sound_speed(sr, ct, p))
                f.write(f"{sp!r} {t!r} {p!r} {pt0!r} {ct!r} {c!r}\n")

with open(f"{out}/teos10_speed_at_depth.txt", "w") as f:
    f.write(f"# gsw {gsw.__version__}: SP t depth lat sound_speed(SR, CT_from_t(SR, t, p), p), "
            "p = p_from_z(-depth, lat)\n")
    for sp in (10, 35, 38):
        for t in (-1.9, 4, 28):
            for depth in (0, 760, 1830, 5000):
                for lat in (-35, 60):
                    sr = gsw.SR_from_SP(sp)
                    p = gsw.p_from_z(-depth, lat)
                    c = float(gsw.sound_speed(sr, gsw.CT_from_t(sr, t, p), p))
                    f.write(f"{sp!r} {t!r} {depth!r} {lat!r} {c!r}\n")
