# Sourced by the build and test scripts: steps whose output is shown only
# when they fail, and what the checks of the built tree share.

# quietly LOG STEP COMMAND...: runs COMMAND with all its output in the file
# LOG. When it fails, prints which step failed and the whole log, and ends the
# script with the command's exit status.
quietly() {
  local log=$1 step=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $step (exit status $status); its output ($log):" >&2
    cat "$log" >&2
    exit "$status"
  fi
}

# fail MESSAGE: reports that the check named by $check failed, and why; ends
# the script with status 1.
fail() {
  echo "$check FAILED: $*" >&2
  exit 1
}

# build_tree BUILD_DIR: configures BUILD_DIR as the test command does when it
# is not configured yet, then brings it up to date. Output in BUILD_DIR/logs/.
build_tree() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    quietly "$1/logs/configure.log" "configuring $1" \
      cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON \
      -DPython_EXECUTABLE=/usr/bin/python3
  fi
  quietly "$1/logs/build.log" "building $1" cmake --build "$1" -j "$(nproc)"
}

# build_consumer PREFIX DIR LOG: builds tests/consumer/, the README's outside
# project, in DIR against the package under PREFIX, and only that one: not a
# copy installed on this machine. Strict warnings, as a user may have them,
# must not trip over the library's headers.
build_consumer() {
  quietly "$3" "building tests/consumer against $1" bash -c '
    cmake -S tests/consumer -B "$2" -DCMAKE_PREFIX_PATH="$1" \
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
      -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" &&
    cmake --build "$2"' _ "$1" "$2"
}

# What the README's example prints: 621 + 3 x 12 bits make 83 bytes; sample 2
# is taken at 0.2 s, when a Deep Blue probe has fallen
# 6.691 x 0.2 - 0.00225 x 0.2^2 = 1.338 m.
consumer_output="VLMJ: 83 bytes, 3 samples, 20.75 C at 1.34 m"

# What tests/consumer_formats prints: its three levels at 12.5 m and 40 m are
# no fall-rate samples, so they become inflection points, their depths
# rounded to whole metres (one note); the program itself holds no drop; the
# cast itself keeps its three levels through BUFR (a message of 216 bytes,
# its section 3 padded to an even length) and through WOD's two lines of 80
# characters and line ends.
consumer_formats_output="1 notes, BUFR message of 216 bytes, not netCDF, no drop
the cast's message reads back with 3 levels, its WOD text of 162 bytes as 1 cast"

# check_programs BIN_DIR WHERE: the programs installed in BIN_DIR run: the
# converter prints its usage line and xbt, when the tree has it, names the
# project's version. Sets $programs to what ran.
check_programs() {
  "$1/OVRAConverter" | grep -q '^Usage: OVRAConverter ' ||
    fail "the $2 OVRAConverter does not print its usage line"
  programs=OVRAConverter
  if [ -f tools/CMakeLists.txt ]; then
    "$1/xbt" --version | grep -qF "$project_version" ||
      fail "the $2 xbt --version does not name version $project_version"
    programs="OVRAConverter and xbt"
  fi
}

# The version that project() gives the toolkit.
project_version=$(sed -n 's/^project(xbt_toolkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# use_scratch: $scratch, a directory removed when the script ends.
use_scratch() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
}
