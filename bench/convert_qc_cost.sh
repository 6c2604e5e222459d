#!/usr/bin/env bash
# What quality control costs a conversion: the CPU time (user + system) of
# `xbt convert --qc` without a background and with the climatology and sea
# floor (loaded once per run), against `xbt convert`, on one batch of .prf
# files made from the example drops, interleaved runs on one CPU, medians.
# Checks first that every run writes every record and that --qc leaves the
# samples of a record as they are.
#
#   bench/convert_qc_cost.sh [-n FILES] [-r RUNS] [-x XBT] [-k]
#     -n  files in the batch (2000)
#     -r  interleaved runs of each (5)
#     -x  an xbt program already built (default: build this checkout, Release)
#     -k  keep the temporary directory
#   BENCH_CPU=N pins every timed run to CPU N (default: the last CPU)
#   XBT_CLIMATOLOGY=DIR the background's folder (default: Debian's)
set -euo pipefail
cd "$(dirname "$0")/.."

files=2000
runs=5
xbt=
keep=0
while getopts "n:r:x:k" opt; do
  case $opt in
    n) files=$OPTARG ;;
    r) runs=$OPTARG ;;
    x) xbt=$(realpath "$OPTARG") ;;
    k) keep=1 ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/xbt_qc_cost.XXXXXX")
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work"; fi

for program in make_batch rusage_run; do
  c++ -std=c++20 -O2 -Wall -Wextra -o "$work/$program" "bench/$program.cpp"
done
if [ -z "$xbt" ]; then
  echo "building: xbt of the current checkout (Release)" >&2
  cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DXBT_BUILD_TESTS=OFF \
    -DXBT_BUILD_BENCH=OFF -DXBT_BUILD_FUZZ=OFF --no-warn-unused-cli >"$work/build.log" 2>&1
  cmake --build "$work/build" --target xbt_cli -j "${JOBS:-2}" >>"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 2; }
  xbt=$work/build/tools/xbt
fi

# Every timed run on one and the same CPU (the last, or $BENCH_CPU): on a
# shared machine one core can run a program far slower than another, and a
# run that lands there would weigh on one side of a ratio only.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}"); fi
mkdir "$work/batch" "$work/plain" "$work/qc" "$work/background"
climatology=${XBT_CLIMATOLOGY:-/usr/share/ferret-vis/data}
[ -e "$climatology/etopo5.cdf" ] || { echo "no background in $climatology (ferret-datasets)" >&2; exit 2; }
"$work/make_batch" "$work/batch" "$files" examples/*.prf >&2
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
convert() {  # OUTPUT_DIR [--qc] ; the runner's line goes on, the summary nowhere
  local out=$1
  shift
  find "$out" -name '*.bin' -delete
  rm -f "$out/Logfile.txt"
  sync
  find "$work/batch" -name '*.prf' -exec cat {} + >/dev/null
  "${pin[@]}" "$work/rusage_run" sh -c 'exec "$0" "$@" >/dev/null' "$xbt" convert \
    --ship "RV INVESTIGATOR" --call-sign VLMJ --imo 9616888 --year-format yyyy \
    --output-dir "$out" "$@" "$work/batch"
}

convert "$work/plain" >/dev/null
convert "$work/qc" --qc --climatology none >/dev/null
convert "$work/background" --qc --climatology "$climatology" >/dev/null
for dir in plain qc background; do
  written=$(find "$work/$dir" -name '*.bin' -size +0 | wc -l)
  echo "$dir: $written records of $files files"
  [ "$written" -eq "$files" ] || exit 1
done
first=$(find "$work/plain" -name '*.bin' | sort | sed -n 1p)
cmp -s <("$xbt" profile "$first") <("$xbt" profile "$work/qc/$(basename "$first")") ||
  { echo "the samples differ with --qc" >&2; exit 1; }

for ((r = 1; r <= runs; r++)); do
  convert "$work/plain" >>"$work/plain.times"
  convert "$work/qc" --qc --climatology none >>"$work/qc.times"
  convert "$work/background" --qc --climatology "$climatology" >>"$work/background.times"
done
plain=$(cut -d' ' -f1 "$work/plain.times" | median)
qc=$(cut -d' ' -f1 "$work/qc.times" | median)
background=$(cut -d' ' -f1 "$work/background.times" | median)
# Each run against the one just before it: a slow spell of the machine then
# weighs on both sides of one ratio.
paired=$(paste -d' ' <(cut -d' ' -f1 "$work/plain.times") <(cut -d' ' -f1 "$work/qc.times") |
  awk '{print $2 / $1}' | median)
pairedBackground=$(paste -d' ' <(cut -d' ' -f1 "$work/qc.times") \
  <(cut -d' ' -f1 "$work/background.times") | awk '{print $2 / $1}' | median)
awk -v p="$plain" -v q="$qc" -v b="$background" -v pr="$paired" -v pb="$pairedBackground" \
  -v n="$files" -v r="$runs" 'BEGIN {
  printf "%d files, median of %d interleaved runs (CPU time = user + system)\n", n, r
  printf "%-34s %10s %8s\n", "program", "CPU s", "ratio"
  printf "%-34s %10.3f %8.3f\n", "xbt convert", p / 1e6, 1
  printf "%-34s %10.3f %8.3f\n", "xbt convert --qc (no background)", q / 1e6, q / p
  printf "%-34s %10.3f %8.3f\n", "xbt convert --qc (background)", b / 1e6, b / p
  printf "median of the %d paired ratios: --qc %.3f, background against none %.3f\n", r, pr, pb
}'
