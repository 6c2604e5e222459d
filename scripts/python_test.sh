#!/usr/bin/env bash
# Runs the Python module's tests (python/tests/) in one pytest run with
# Debian's interpreter, /usr/bin/python3, over the module of a built tree,
# the shared real data read in place. A run that collects no test fails, as
# does a tree built without the module.
#   scripts/python_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
check="python test"
source scripts/lib.sh

build_dir=${1:-build}
logs=$build_dir/logs
build_tree "$build_dir"
[ -f "$build_dir/python/xbt/__init__.py" ] ||
  fail "$build_dir has no Python module: XBT_BUILD_PYTHON is off (pybind11 or the Python headers not found?)"
# The shared real data: XBT_SHARED_DATA, else beside the repository or one
# level further up (a worktree); the tests that need it skip without it.
data=${XBT_SHARED_DATA:-}
for candidate in ../shared/data ../../shared/data; do
  [ -n "$data" ] || [ ! -d "$candidate" ] || data=$(cd "$candidate" && pwd)
done

status=0
env PYTHONPATH="$PWD/$build_dir/python" PYTHONDONTWRITEBYTECODE=1 XBT_SHARED_DATA="$data" \
  XBT_PROGRAM="$PWD/$build_dir/tools/xbt" XBT_SOURCE_DIR="$PWD" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests >"$logs/python_test.log" 2>&1 ||
  status=$?
[ "$status" -ne 5 ] || fail "pytest collected no test ($logs/python_test.log)"
if [ "$status" -ne 0 ]; then
  cat "$logs/python_test.log" >&2
  fail "pytest exited with status $status"
fi
summary=$(tail -n 1 "$logs/python_test.log")
passed=$(grep -o '[0-9][0-9]* passed' <<<"$summary" | cut -d' ' -f1 || true)
[ -n "$passed" ] && [ "$passed" -gt 0 ] || fail "no test passed: $summary"
echo "python test passed: $summary"
