#!/usr/bin/env bash
# The cruise report of a batch of drops against the goal of 2,000 drops in
# under 10 s, with `xbt qc` over the same files (reading every drop and
# checking it, which the report does too) measured beside it in the same
# run, so the ratio tells what drawing costs on top of reading.
#   bench/report_bench.sh [BUILD_DIR] [COUNT]
# The batch comes from the real drops of the shared data folder ($XBT_DATA,
# else ../shared/data beside the repository or its main checkout).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-2000}
data=${XBT_DATA:-}
if [ -z "$data" ]; then
  for candidate in ../shared/data "$(dirname "$(git rev-parse --path-format=absolute --git-common-dir)")/../shared/data"; do
    if [ -d "$candidate/xbt/edf_mk21" ]; then data=$candidate; break; fi
  done
fi
[ -n "$data" ] || { echo "report_bench: no shared data folder (set XBT_DATA)" >&2; exit 2; }
xbt=$build/tools/xbt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/batch"
"$build/bench/xbt_make_batch" prf "$scratch/batch" "$count" "$data"/xbt/edf_mk21/* >/dev/null

# Wall-clock seconds of the best of three runs of a command.
best() {
  local best_time=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best_time=$(echo "$start $end ${best_time:-1e9}" | awk '{t = $2 - $1; print (t < $3) ? t : $3}')
  done
  echo "$best_time"
}
report=$(best "$xbt" report --call-sign TEST -o "$scratch/cruise.html" "$scratch"/batch/*)
qc=$(best "$xbt" qc --call-sign TEST "$scratch"/batch/*)
/usr/bin/time -o "$scratch/rusage" -f "%M" "$xbt" report --call-sign TEST -o "$scratch/cruise.html" \
  "$scratch"/batch/* >/dev/null 2>&1
memory=$(tail -1 "$scratch/rusage")
size=$(stat -c %s "$scratch/cruise.html")
awk -v n="$count" -v r="$report" -v q="$qc" -v m="$memory" -v s="$size" 'BEGIN {
  printf "xbt report, %d drops: %.2f s (goal 10 s: %.1f%% of it), %.1f MB of HTML, %.0f MB peak\n",
         n, r, 100 * r / 10, s / 1e6, m / 1024
  printf "xbt qc over the same drops: %.2f s; report / qc = %.2f\n", q, r / q
}'
