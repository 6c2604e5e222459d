#!/usr/bin/env bash
# Times `xbt verify` and `xbt dump --json` over a batch of records against the
# converter that wrote them, side by side in one run, and prints the ratios.
#   scripts/bench_inspect.sh [BUILD_DIR] [COPIES]
# BUILD_DIR holds converter/OVRAConverter and tools/xbt (default: build);
# COPIES is the number of copies of each bundled example (default: 500,
# which gives 2,000 records and about 3.2 M samples).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
copies=${2:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq -w 1 "$copies"); do
  for f in "$here"/examples/*.prf; do
    cp "$f" "$work/$(basename "$f" .prf)_$i.prf"
  done
done

seconds() {  # runs "$@", prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

convert=$(seconds "$build/converter/OVRAConverter" -s "EXAMPLE STAR" -w KXYZ9 -l 9214745 \
  -d "$work" -y yyyy)
records=("$work"/*.bin)
verify=$(seconds "$build/tools/xbt" verify "${records[@]}")
dump=$(seconds "$build/tools/xbt" dump --json "${records[@]}")
printf 'records: %d\n' "${#records[@]}"
printf 'convert:     %6.2f s\n' "$convert"
printf 'verify:      %6.2f s  (%.2f x convert)\n' "$verify" "$(echo "$verify / $convert" | bc -l)"
printf 'dump --json: %6.2f s  (%.2f x convert)\n' "$dump" "$(echo "$dump / $convert" | bc -l)"
