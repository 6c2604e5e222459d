#!/usr/bin/env bash
# Measures `xbt bufr` on a batch of records side by side, in one run, with
# the two things its time is bounded by: the converter writing the records,
# and ecCodes alone encoding the same messages (bufr_filter unpacking and
# packing again every message that xbt wrote).
#   scripts/bench_bufr.sh [BUILD_DIR] [RECORDS]   (default: build 2000)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
records=${2:-2000}
repo=$(pwd)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
fi
cmake --build "$build_dir" --target OVRAConverter xbt_cli -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A batch made of the bundled examples, each copied under new names; "-p 52"
# gives the drops whose probe line names no known probe a Deep Blue probe.
examples=("$repo"/examples/*.prf)
for ((i = 0; i < records; i++)); do
  cp "${examples[i % ${#examples[@]}]}" "$work/$(printf 'D%05d.prf' "$i")"
done

seconds() {  # seconds COMMAND...: the wall-clock time of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

converter=$(seconds "$repo/$build_dir/converter/OVRAConverter" \
  -s "BENCH SHIP" -w BENCH -d "$work" -p 52 -y yyyy)
# A full-resolution record of n samples has 621 + 12 n bits.
samples=$(stat -c %s "$work"/*.bin | awk '{ n += int(($1 * 8 - 621) / 12) } END { print n }')
echo "records: $records, samples (one level each): $samples"
printf '%-36s %8.2f s\n' "converter (writes the records)" "$converter"

bufr=$(seconds "$repo/$build_dir/tools/xbt" bufr -o "$work/batch.bufr" "$work"/*.bin)
printf '%-36s %8.2f s\n' "xbt bufr" "$bufr"

printf 'set unpack=1;\nset pack=1;\nwrite;\n' >"$work/repack.rules"
eccodes=$(seconds bufr_filter -o "$work/repacked.bufr" "$work/repack.rules" "$work/batch.bufr")
printf '%-36s %8.2f s\n' "ecCodes alone (unpack + pack)" "$eccodes"
echo "xbt bufr / (converter + ecCodes): $(echo "scale=2; $bufr / ($converter + $eccodes)" | bc)"
