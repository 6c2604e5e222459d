#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, and runs each
# target for SECONDS seconds.
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# TARGET is a fuzz target's name without its xbt_fuzz_ prefix (unpack_pack,
# mk21, edf, ...); by default every target the build defines, so that a
# target added to fuzz/CMakeLists.txt is fuzzed too. Each committed corpus
# is copied into a scratch directory first, so the inputs libFuzzer adds never
# land in fuzz/corpus/. Inputs that
# break a property or crash are written to WORK/TARGET-findings/. The exit
# status is 1 when any target had a finding.
#
# Environment: XBT_FUZZ_BUILD (default build-fuzz), XBT_FUZZ_WORK (default
# BUILD/work), CXX (default clang++-14, else clang++).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --fuzz

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")

build=${XBT_FUZZ_BUILD:-build-fuzz}
work=${XBT_FUZZ_WORK:-$build/work}
cxx=${CXX:-$(command -v clang++-14 || command -v clang++)}

# The library is compiled with coverage feedback but without libFuzzer's
# main; the targets link libFuzzer.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  -DXBT_BUILD_TESTS=OFF -DXBT_BUILD_FUZZ=ON -DXBT_LIBFUZZER=ON >/dev/null
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(cmake --build "$build" --target help |
                           sed -n 's/^\.\.\. xbt_fuzz_\([a-z0-9_]*\).*$/\1/p' | sort)
  [[ ${#targets[@]} -gt 0 ]] || { echo "fuzz/run.sh: the build defines no fuzz target" >&2; exit 2; }
fi
cmake --build "$build" -j 2 --target "${targets[@]/#/xbt_fuzz_}"

status=0
for target in "${targets[@]}"; do
  scratch=$work/$target-corpus
  findings=$work/$target-findings
  rm -rf "$scratch" "$findings"
  mkdir -p "$scratch" "$findings"
  cp fuzz/corpus/"$target"/* "$scratch"/
  dict=()
  [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
  limits=()
  # The netCDF readers also start from the real files of the shared folder
  # (copied into the scratch corpus, never into the repository), and are
  # held to 1 GiB.
  if [[ $target == netcdf ]]; then
    shared=${XBT_SHARED_DATA:-../shared/data}
    [[ -d $shared ]] || shared=../../shared/data
    for real in "$shared"/xbt/mqnc_imos/*.nc "$shared"/xbt/imos_fv01/*.nc "$shared"/wod/*.nc; do
      if [[ -f $real ]]; then cp "$real" "$scratch/"; fi
    done
    limits=(-rss_limit_mb=1024)
  fi
  leaks=
  if [[ -f fuzz/$target.lsan ]]; then leaks="suppressions=$PWD/fuzz/$target.lsan"; fi
  echo "== $target: $seconds s" >&2
  if ! LSAN_OPTIONS=$leaks "$build/fuzz/xbt_fuzz_$target" "${dict[@]}" "${limits[@]}" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" \
      2>"$work/$target.log"; then
    echo "fuzz/run.sh: $target: finding, see $work/$target.log and $findings/" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$work/$target.log" >&2 || true
done
exit $status
