#!/usr/bin/env bash
# Sound speed, thinning and writing of a batch of drops against the I/O
# floor's CPU time, side by side in one run.
#
# Makes a batch of .prf files from the example drops (bench/make_batch.cpp),
# then runs in turn, RUNS times: the floor (bench/io_floor.cpp: read every
# file, write a record-sized file beside it), the survey path alone
# (bench/soundspeed_batch.cpp: read every file, speeds by UNESCO 1983 with
# TEOS-10 pressure, Douglas-Peucker to 0.01 m/s, one FORMAT file beside it)
# and the whole command (xbt soundspeed --thin 0.01 --output-dir, which also
# reads each export into a report as the converter does). Prints the median
# CPU time (user + system) of each and its ratio to the floor. What the
# command tells on stderr (levels quality control leaves out) goes to a file.
#
#   bench/soundspeed_vs_floor.sh [-n FILES] [-r RUNS] [-f FORMAT] [-B BUILD_DIR] [-k]
#     -n  files in the batch (2000)
#     -r  interleaved runs of each program (5)
#     -f  survey format written (asvp)
#     -B  an existing build directory to take the programs from (default: a
#         Release build in the temporary directory)
#     -k  keep the temporary directory
#   BENCH_CPU=N pins every timed run to CPU N (default: the last CPU)
set -euo pipefail
cd "$(dirname "$0")/.."

files=2000
runs=5
format=asvp
build=
keep=0
while getopts "n:r:f:B:k" opt; do
  case $opt in
    n) files=$OPTARG ;;
    r) runs=$OPTARG ;;
    f) format=$OPTARG ;;
    B) build=$(cd "$OPTARG" && pwd) ;;
    k) keep=1 ;;
    *) sed -n '2,22p' "$0"; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/xbt_soundspeed.XXXXXX")
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work"; fi
jobs=${JOBS:-2}

if [ -z "$build" ]; then
  build=$work/build
  echo "building Release in $build" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBT_BUILD_TESTS=OFF -DXBT_BUILD_FUZZ=OFF \
    --no-warn-unused-cli >"$work/build.log" 2>&1
fi
cmake --build "$build" -j "$jobs" --target xbt_io_floor xbt_make_batch xbt_rusage_run \
  xbt_soundspeed_batch xbt_cli >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
bin=$build/bench
xbt=$build/tools/xbt

# Every timed run on one and the same CPU (the last, or $BENCH_CPU): on a
# shared machine one core can run a program far slower than another, and a
# run that lands there would weigh on one side of a ratio only.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}"); fi
mkdir "$work/batch" "$work/out"
"$bin/xbt_make_batch" "$work/batch" "$files" examples/*.prf >&2
echo "batch: $files files, $(du -sb "$work/batch" | cut -f1) bytes" >&2

# Each run starts from a settled file system with its inputs in the page cache.
clean() {
  find "$work/batch" -type f ! -name '*.prf' -delete
  find "$work/out" -type f -delete
  sync
  find "$work/batch" -name '*.prf' -exec cat {} + >/dev/null
}

for ((r = 1; r <= runs; r++)); do
  clean; "${pin[@]}" "$bin/xbt_rusage_run" "$bin/xbt_io_floor" "$work/batch" >>"$work/floor.times"
  clean; "${pin[@]}" "$bin/xbt_rusage_run" "$bin/xbt_soundspeed_batch" "$work/batch" "$format" \
    >>"$work/survey.times"
  clean; "${pin[@]}" "$bin/xbt_rusage_run" "$xbt" soundspeed --thin 0.01 --format "$format" --probe 11 \
    --output-dir "$work/out" "$work"/batch/*.prf >>"$work/command.times" 2>"$work/command.err"
done
written=$(find "$work/out" -type f | wc -l)
[ "$written" -eq "$files" ] || { echo "xbt soundspeed wrote $written of $files files" >&2; exit 1; }

median() { cut -d' ' -f1 "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
floor=$(median "$work/floor.times")
survey=$(median "$work/survey.times")
command=$(median "$work/command.times")
awk -v f="$floor" -v s="$survey" -v c="$command" -v n="$files" -v r="$runs" -v fmt="$format" 'BEGIN {
  printf "%d drops, format %s, median of %d interleaved runs (CPU time = user + system)\n", n, fmt, r
  printf "%-22s %10s %8s\n", "program", "CPU s", "ratio"
  printf "%-22s %10.3f %8.2f\n", "floor", f / 1e6, 1
  printf "%-22s %10.3f %8.2f\n", "speed+thin+write", s / 1e6, s / f
  printf "%-22s %10.3f %8.2f\n", "xbt soundspeed", c / 1e6, c / f
}'
