#!/usr/bin/env bash
# Builds everything and runs the test suite. Prints a short summary when all
# passes; when a step fails, its whole output, and when tests fail, the output
# of each failed test. Every step's full output stays in BUILD_DIR/logs/.
#   scripts/test.sh [BUILD_DIR] [extra CMake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build_dir=${1:-build}
shift || true
logs=$build_dir/logs
start=$SECONDS

bash scripts/deps.sh
quietly "$logs/configure.log" "configuring $build_dir" \
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON \
  -DPython_EXECUTABLE=/usr/bin/python3 "$@"
quietly "$logs/build.log" "building $build_dir" cmake --build "$build_dir" -j "$(nproc)"
built=$SECONDS

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" >"$logs/test.log" 2>&1 || status=$?
passed=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$logs/test.log")
if [ "$status" -ne 0 ] || [ -z "$passed" ]; then
  # All but the lines of tests that passed: each failed test's output, then
  # ctest's list of the failures.
  echo "FAILED: tests of $build_dir ($logs/test.log):" >&2
  grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' \
    "$logs/test.log" >&2
  exit $((status == 0 ? 1 : status))
fi
echo "$build_dir: built in $((built - start)) s, tests ran in $((SECONDS - built)) s"
# ctest's own closing line, kept for whoever reads the run's end.
grep -m 1 '^100% tests passed' "$logs/test.log"
echo "tests: $passed passed, 0 failed"
