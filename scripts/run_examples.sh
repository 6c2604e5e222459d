#!/usr/bin/env bash
# Converts the example drops in examples/ and shows what the run produced:
# one .bin record per .prf file and Logfile.txt with the probe-type lines the
# converter could not map. Builds the converter first when needed.
#   scripts/run_examples.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}

bash scripts/deps.sh
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
fi
cmake --build "$build_dir" --target OVRAConverter -j "$(nproc)"

rm -f examples/*.bin examples/Logfile.txt
"$build_dir/converter/OVRAConverter" \
  -s "RV INVESTIGATOR" -w VLMJ -l 9616888 -d examples -y yyyy

echo
echo "Produced in examples/ (bytes, name):"
for file in examples/*.bin examples/Logfile.txt; do
  if [ -e "$file" ]; then printf '%8d  %s\n' "$(stat -c %s "$file")" "$file"; fi
done
if [ -f examples/Logfile.txt ]; then
  echo
  echo "examples/Logfile.txt:"
  cat examples/Logfile.txt
fi
