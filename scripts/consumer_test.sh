#!/usr/bin/env bash
# Uses the toolkit as an outside project would: installs it into a temporary
# prefix, then builds tests/consumer/ (the README's "Using the library"
# example) with find_package(xbt) against that prefix alone, runs it and checks
# what it prints. Also checks that every installed header compiles on its own
# from where it is installed, that the installed programs run, and that the
# README shows the example exactly as tests/consumer/ holds it.
#   scripts/consumer_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quiet.sh

build_dir=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs=$build_dir/logs

fail() {
  echo "consumer test FAILED: $*" >&2
  exit 1
}

# The README's example blocks, each marked by a comment naming its file.
readme_block() {
  awk -v marker="<!-- $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' README.md
}
for file in tests/consumer/CMakeLists.txt tests/consumer/main.cpp; do
  diff <(readme_block "$file") "$file" >"$work/readme.diff" ||
    fail "README.md shows $file otherwise than the file holds it:
$(cat "$work/readme.diff")"
done

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  quietly "$logs/configure.log" "configuring $build_dir" \
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
fi
quietly "$logs/build.log" "building $build_dir" cmake --build "$build_dir" -j "$(nproc)"
prefix=$work/prefix
quietly "$logs/install.log" "installing into $prefix" cmake --install "$build_dir" --prefix "$prefix"

# Only the temporary prefix may answer find_package: not a copy installed on
# this machine. The user's strict warnings must not trip over the headers.
quietly "$logs/consumer.log" "building tests/consumer against $prefix" bash -c '
  cmake -S tests/consumer -B "$1" -DCMAKE_PREFIX_PATH="$2" \
    -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" &&
  cmake --build "$1"' _ "$work/consumer" "$prefix"

# 621 + 3 x 12 bits make 83 bytes; sample 2 is taken at 0.2 s, where a Deep
# Blue probe has fallen 6.691 x 0.2 - 0.00225 x 0.2^2 = 1.338 m.
expected="VLMJ: 83 bytes, 3 samples, 20.75 C at 1.34 m"
actual=$("$work/consumer/pack_unpack") || fail "pack_unpack exited with status $?"
[ "$actual" = "$expected" ] || fail "pack_unpack printed \"$actual\", not \"$expected\""

headers=0
while IFS= read -r header; do
  echo "#include <xbt/${header#"$prefix/include/xbt/"}>" |
    c++ -std=c++20 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
      -I"$prefix/include" -x c++ - 2>"$work/header.log" ||
    fail "the installed header $header does not compile on its own:
$(cat "$work/header.log")"
  headers=$((headers + 1))
done < <(find "$prefix/include/xbt" -name '*.h' | sort)

"$prefix/bin/OVRAConverter" | grep -q '^Usage: OVRAConverter ' ||
  fail "the installed OVRAConverter does not print its usage line"
programs=OVRAConverter
if [ -e "$prefix/bin/xbt" ]; then
  version=$(sed -n 's/^project(xbt_toolkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  "$prefix/bin/xbt" --version | grep -qF "$version" ||
    fail "the installed xbt --version does not name version $version"
  programs="$programs and xbt"
fi

echo "consumer test passed: pack_unpack built against the installed package;" \
  "$headers headers compile alone; $programs run"
