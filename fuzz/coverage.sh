#!/usr/bin/env bash
# Line coverage of the library by each fuzz target's corpus: builds the
# replay runners with clang's source-based coverage in a build directory of
# their own, replays each corpus and prints llvm-cov's report of the files
# the target is about.
#
#   fuzz/coverage.sh [CORPUS_ROOT]
#
# CORPUS_ROOT holds one directory per target, named TARGET or
# TARGET-corpus (fuzz/run.sh leaves the grown corpora in build-fuzz/work);
# fuzz/corpus by default. Environment: XBT_COVERAGE_BUILD (default
# build-cov), LLVM_SUFFIX (default -14).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --fuzz

root=${1:-fuzz/corpus}
build=${XBT_COVERAGE_BUILD:-build-cov}
suffix=${LLVM_SUFFIX:--14}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="clang++$suffix" -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="-O1 -g -fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DXBT_BUILD_TESTS=OFF -DXBT_LIBFUZZER=OFF >/dev/null
cmake --build "$build" -j 2 >/dev/null

# The sources each target is written to exercise.
declare -A sources=(
  [unpack_pack]="codec/unpacking.cpp codec/packing.cpp"
  [compact_report]="codec/compact_report.cpp"
  [bathy_round_trip]="bathy/bathy_decoder.cpp bathy/bathy_encoder.cpp"
  [record_check]="codec/record_check.cpp"
  [bulletin]="bathy/bulletin.cpp bathy/bathy_decoder.cpp"
  [wod]="formats/wod/wod_format.cpp formats/wod/wod_cast.cpp formats/wod/wod_reader.cpp"
  [bufr]="formats/bufr/bufr_reader.cpp formats/bufr/bufr_message.cpp"
  [mk21]="converter/mk21_reader.cpp converter/report_stage.cpp codec/packing.cpp codec/unique_tag.cpp profile/fall_rate.cpp profile/series.cpp profile/inflections.cpp bathy/bathy_encoder.cpp"
)

for target in unpack_pack compact_report bathy_round_trip mk21 record_check bulletin wod bufr; do
  corpus=$root/$target
  [[ -d $corpus ]] || corpus=$root/$target-corpus
  profile=$build/$target
  rm -f "$profile".profraw
  LLVM_PROFILE_FILE="$profile.profraw" "$build/fuzz/xbt_fuzz_$target" "$corpus" >/dev/null
  "llvm-profdata$suffix" merge -sparse "$profile.profraw" -o "$profile.profdata"
  echo "== $target ($(find "$corpus" -type f | wc -l) inputs)"
  # shellcheck disable=SC2086
  "llvm-cov$suffix" report "$build/fuzz/xbt_fuzz_$target" -instr-profile="$profile.profdata" \
    ${sources[$target]} | awk '{ print $1 ": lines " $8 ", missed " $9 ", covered " $10 }' | sed -n '3,$p' | grep -v '^-'
done
