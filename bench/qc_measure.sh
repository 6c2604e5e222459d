#!/usr/bin/env bash
# Quality control measured on the real drops and on injected faults.
#
#   bench/qc_measure.sh [BUILD_DIR]      (default: build)
#
# Needs the xbt_qc_measure target built. The real drops are read from the
# shared data folder at run time (XBT_SHARED_DATA, else ../shared/data or
# ../../shared/data beside the repository) and never copied; without it the
# real-drop part is skipped and the injection runs on the bundled examples.
# The MQNC pair is read through ncdump when it is installed. With the
# background of Debian's ferret-datasets (XBT_CLIMATOLOGY, else its folder)
# every part runs twice: the tests before the background (--baseline) and
# every test against it. Not part of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
measure=$build/bench/xbt_qc_measure
[[ -x $measure ]] || { echo "qc_measure.sh: build the xbt_qc_measure target first" >&2; exit 2; }

climatology=${XBT_CLIMATOLOGY:-/usr/share/ferret-vis/data}
runs=(--baseline)
if [[ -e $climatology/etopo5.cdf ]]; then
  runs+=("--climatology $climatology")
else
  echo "qc_measure.sh: no background in $climatology; only the baseline runs" >&2
fi

data=${XBT_SHARED_DATA:-}
for candidate in "$root/../shared/data" "$root/../../shared/data"; do
  [[ -z $data && -d $candidate/xbt ]] && data=$candidate
done

clean=("$root"/examples/T5_00104.prf "$root"/examples/T7_00102.prf "$root"/examples/T7_00103.prf)
if [[ -n $data ]]; then
  edf=$data/xbt/edf_mk21
  # The drops that end in a recorder clamp, a zero tail or a noisy end.
  faulty=(T1_00510.EDF T5_00002_oldsippicansoft.EDF T5_00004.EDF T5_00386.EDF
          T5_XBT1_CAST_06.edf T7_00007.EDF T7_00070.EDF)
  echo "== real drops with faults: every clamp sample, the zero tail and -99 cells flagged"
  files=()
  for f in "${faulty[@]}"; do files+=("$edf"/*"$f"); done
  files+=("$edf"/pythonctd__XBT.EDF)
  for run in "${runs[@]}"; do
    # shellcheck disable=SC2086  # the run's options, split on purpose
    "$measure" check $run "${files[@]}" || true
  done
  echo
  echo "== clean real drops: every level below 3.6 m good or probably good"
  for f in "$edf"/*; do
    keep=1
    for g in "${faulty[@]}" pythonctd__XBT.EDF; do [[ $f == *"$g" ]] && keep=0; done
    (( keep )) && clean+=("$f")
  done
  for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    "$measure" check --clean $run "${clean[@]:3}" "${clean[@]:0:3}" || true
  done
  if command -v ncdump > /dev/null && command -v python3 > /dev/null; then
    echo
    echo "== MQNC raw drop against its expert flags (HB, NG at 274 m)"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mqnc=$data/xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78
    python3 - "$mqnc"raw.nc "$mqnc"ed.nc "$tmp/mqnc_78raw.tsv" <<'PY'
import re, subprocess, sys
def values(path, name):
    text = subprocess.run(["ncdump", "-v", name, path], capture_output=True, text=True).stdout
    body = text[text.index(" %s =" % name, text.index("data:")):]
    body = body[body.index("=") + 1:body.index(";")]
    if '"' in body:
        return re.findall(r'"(.*?)"', body)
    return [float(v) for v in body.replace("\n", " ").split(",") if v.strip()]
raw, ed, out = sys.argv[1:4]
z, t, qp = values(raw, "Depthpress"), values(raw, "Profparm"), values(ed, "ProfQP")
with open(out, "w") as f:
    for d, v, q in zip(z, t, qp):
        f.write("%.2f %.3f %s\n" % (d, v, q if q.isdigit() else "0"))
PY
    "$measure" check "$tmp/mqnc_78raw.tsv" || true
  fi
else
  echo "qc_measure.sh: no shared data folder; real drops skipped" >&2
fi
echo
echo "== injected faults"
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  "$measure" inject $run --trials 40 --seed 20261216 "${clean[@]}"
  echo
done
