#!/usr/bin/env bash
# The converter's CPU time against the I/O floor, side by side in one run.
#
# Makes a batch of .prf files from the example drops, builds the converter of
# this checkout and that of a baseline revision (Release, in a temporary
# directory) and the floor program (bench/io_floor.cpp: read every file, write
# a zero-filled record of the right size beside it). Checks that both
# converters write the same bytes for every file (and the same log), then runs
# floor, baseline and current converter in turn, RUNS times, and prints the
# median CPU time (user + system) and wall-clock time of each, the ratios
# converter / floor and the peak resident memory. Each converter also runs
# again over the records its run just wrote, as a ship converts its directory
# again when drops accumulate: that re-run is reported apart.
#
# Then the EDF batch: the same drops written as MK21 EDF exports (newer
# layout, five columns), converted by `xbt convert` of this checkout, which
# alone reads them, against the floor reading the same files.
#
#   bench/converter_vs_floor.sh [-n FILES] [-r RUNS] [-b REVISION] [-k] [-e]
#     -n  files in the batch (2000)
#     -r  interleaved runs of each program (5)
#     -b  baseline revision (the merge-base with main, else 1c8dc19)
#     -k  keep the temporary directory
#     -e  the EDF batch only
set -euo pipefail
cd "$(dirname "$0")/.."

files=2000
runs=5
base=$(git merge-base HEAD main 2>/dev/null || echo 1c8dc19)
keep=0
edf_only=0
while getopts "n:r:b:ke" opt; do
  case $opt in
    n) files=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) base=$OPTARG ;;
    k) keep=1 ;;
    e) edf_only=1 ;;
    *) sed -n '2,25p' "$0"; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/xbt_floor.XXXXXX")
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work"; fi
jobs=${JOBS:-2}

build_converter() {  # SOURCE_DIR BUILD_DIR [TARGET]
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DXBT_BUILD_TESTS=OFF \
    -DXBT_BUILD_BENCH=OFF -DXBT_BUILD_FUZZ=OFF --no-warn-unused-cli >"$2.log" 2>&1
  cmake --build "$2" --target "${3:-OVRAConverter}" -j "$jobs" >>"$2.log" 2>&1 ||
    { cat "$2.log"; exit 2; }
}

for program in io_floor make_batch rusage_run; do
  c++ -std=c++20 -O2 -Wall -Wextra -o "$work/$program" "bench/$program.cpp"
done
median() {  # LOG [FIELD]
  cut -d' ' -f"${2:-1}" "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
peak() { cut -d' ' -f2 "$1" | sort -n | tail -1; }

# Each run starts from a settled file system: the deletions and the writes of
# the run before are on disk, so that no run pays for another's, and the
# inputs are read once, so that every run finds them in the page cache even
# where the system reclaims pages in the background.
clean() {  # DIRECTORY INPUT_EXTENSION
  find "$1" -name '*.bin' -delete
  rm -f "$1/Logfile.txt"
  sync
  find "$1" -name "*.$2" -exec cat {} + >/dev/null
}

# The EDF batch, floor and xbt convert interleaved.
edf_batch() {
  echo "building: xbt of the current checkout" >&2
  build_converter . "$work/current" xbt_cli
  mkdir "$work/edf"
  "$work/make_batch" --edf "$work/edf" "$files" examples/*.prf >&2
  echo "EDF batch: $(du -sb "$work/edf" | cut -f1) bytes" >&2
  # The summary line xbt writes goes nowhere; the runner's line goes on.
  convert_edf() {  # [RUNNER...]
    "$@" sh -c 'exec "$0" "$@" >/dev/null' "$work/current/tools/xbt" convert \
      --ship "RV INVESTIGATOR" --call-sign VLMJ --imo 9616888 "$work/edf"
  }
  clean "$work/edf" edf
  convert_edf
  local written
  written=$(find "$work/edf" -name '*.bin' -size +0 | wc -l)
  echo "xbt convert wrote $written records of $files EDF exports"
  [ "$written" -eq "$files" ] || exit 1
  for ((r = 1; r <= runs; r++)); do
    clean "$work/edf" edf; "$work/rusage_run" "$work/io_floor" "$work/edf" >>"$work/edf_floor.times"
    clean "$work/edf" edf; convert_edf "$work/rusage_run" >>"$work/edf_xbt.times"
  done
  local floor after
  floor=$(median "$work/edf_floor.times")
  after=$(median "$work/edf_xbt.times")
  awk -v f="$floor" -v a="$after" -v n="$files" -v r="$runs" \
      -v fm="$(peak "$work/edf_floor.times")" -v am="$(peak "$work/edf_xbt.times")" 'BEGIN {
    printf "%d EDF exports, median of %d interleaved runs (CPU time = user + system)\n", n, r
    printf "%-12s %10s %8s %10s\n", "program", "CPU s", "ratio", "peak MB"
    printf "%-12s %10.3f %8.2f %10.1f\n", "floor", f / 1e6, 1, fm / 1024
    printf "%-12s %10.3f %8.2f %10.1f\n", "xbt convert", a / 1e6, a / f, am / 1024
  }'
}
if [ "$edf_only" -eq 1 ]; then
  edf_batch
  exit 0
fi

echo "building: current checkout, baseline $(git rev-parse --short "$base"), floor" >&2
build_converter . "$work/current"
mkdir "$work/base-src"
git archive "$base" | tar -x -C "$work/base-src"
build_converter "$work/base-src" "$work/base"

mkdir "$work/batch"
"$work/make_batch" "$work/batch" "$files" examples/*.prf >&2
echo "batch: $(du -sb "$work/batch" | cut -f1) bytes" >&2

# A re-run finds the records of the run before it, settled on disk, and
# starts a fresh log.
settle() {
  rm -f "$work/batch/Logfile.txt"
  sync
  find "$work/batch" -name '*.prf' -exec cat {} + >/dev/null
}
convert() {  # CONVERTER [RUNNER...]
  local converter=$1
  shift
  "$@" "$converter" -s "RV INVESTIGATOR" -w VLMJ -l 9616888 -d "$work/batch" -y yyyy
}

# Same bytes from both converters, file by file.
clean "$work/batch" prf
convert "$work/base/converter/OVRAConverter"
mkdir "$work/expected"
find "$work/batch" -maxdepth 1 \( -name '*.bin' -o -name Logfile.txt \) -exec mv -t "$work/expected/" {} +
convert "$work/current/converter/OVRAConverter"
differ=0
compared=0
for expected in "$work/expected"/*; do
  compared=$((compared + 1))
  cmp -s "$expected" "$work/batch/$(basename "$expected")" || {
    differ=$((differ + 1))
    [ "$differ" -le 5 ] && echo "differs: $(basename "$expected")" >&2
  }
done
produced=$(find "$work/batch" -maxdepth 1 \( -name '*.bin' -o -name Logfile.txt \) | wc -l)
echo "compared $compared outputs of the baseline with the current converter's $produced: $differ differ"
[ "$differ" -eq 0 ] && [ "$produced" -eq "$compared" ] || exit 1

# Interleaved runs; each line of a log is "cpu_us maxrss_kib wall_us".
for ((r = 1; r <= runs; r++)); do
  clean "$work/batch" prf; "$work/rusage_run" "$work/io_floor" "$work/batch" >>"$work/floor.times"
  for program in base current; do
    clean "$work/batch" prf
    convert "$work/$program/converter/OVRAConverter" "$work/rusage_run" >>"$work/$program.times"
    settle; convert "$work/$program/converter/OVRAConverter" "$work/rusage_run" >>"$work/$program-rerun.times"
  done
done

floor=$(median "$work/floor.times" 1)
echo "$files files, median of $runs interleaved runs (CPU time = user + system)"
printf "%-17s %10s %8s %10s %10s\n" "program" "CPU s" "ratio" "wall s" "peak MB"
for program in floor base current base-rerun current-rerun; do
  log="$work/$program.times"
  awk -v name="$program" -v f="$floor" -v c="$(median "$log" 1)" -v w="$(median "$log" 3)" \
      -v m="$(peak "$log")" 'BEGIN {
    sub(/^base/, "baseline", name)
    sub(/-rerun$/, " re-run", name)
    printf "%-17s %10.3f %8.2f %10.3f %10.1f\n", name, c / 1e6, c / f, w / 1e6, m / 1024
  }'
done

edf_batch
