#!/usr/bin/env bash
# Converts one very large MK21 file (16 million sample lines, about 200 MB)
# and one small file side by side, and prints the peak memory of each run and
# their ratio. A record carries at most 65,534 samples, so the large file
# gets the "too many samples" diagnostic and an empty record; the reader
# stops storing samples at that limit, so memory stays near the small run's.
#   scripts/large_profile.sh [BUILD_DIR] [SAMPLE_LINES]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
lines=${2:-16000000}
converter="$build_dir/converter/OVRAConverter"
if [ ! -x "$converter" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
  cmake --build "$build_dir" --target OVRAConverter -j 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/large" "$work/small"

header() {
  printf '%s\n' "// OVRA MK21 Data File" \
    "Launch Date            : 20240318" "Launch Time            : 031542" \
    "Launch Latitude        : -38.41275" "Launch Longitude       : 157.96314" \
    "Probe Type             : Deep Blue" "// Data"
}
samples() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%.1f\t%.2f\n", i * 0.65, 20 - (i % 1500) * 0.01 }'
}
{ header; samples "$lines"; } > "$work/large/big.prf"
{ header; samples 2000; } > "$work/small/small.prf"

# Peak resident memory in KiB of one converter run on directory $1.
peak() {
  /usr/bin/time -f '%M' -o "$work/peak" \
    "$converter" -s "RV INVESTIGATOR" -w VLMJ -l 9616888 -d "$1" -y yyyy 2> "$work/err"
  cat "$work/err" >&2
  cat "$work/peak"
}

small=$(peak "$work/small")
large=$(peak "$work/large")
printf 'input bytes: small %d, large %d\n' \
  "$(stat -c %s "$work/small/small.prf")" "$(stat -c %s "$work/large/big.prf")"
printf 'record bytes: small %d, large %d\n' \
  "$(stat -c %s "$work/small/SMALL.bin")" "$(stat -c %s "$work/large/BIG.bin")"
printf 'peak memory (KiB): small %d, large %d, ratio %.2f\n' "$small" "$large" \
  "$(awk -v a="$large" -v b="$small" 'BEGIN { print a / b }')"
