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
check="consumer test"
source scripts/lib.sh
use_scratch

build_dir=${1:-build}
logs=$build_dir/logs

# The README's example blocks, each marked by a comment naming its file.
readme_block() {
  awk -v marker="<!-- $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' README.md
}
for file in tests/consumer/CMakeLists.txt tests/consumer/main.cpp; do
  diff <(readme_block "$file") "$file" >"$scratch/readme.diff" ||
    fail "README.md shows $file otherwise than the file holds it:
$(cat "$scratch/readme.diff")"
done

build_tree "$build_dir"
prefix=$scratch/prefix
quietly "$logs/install.log" "installing into $prefix" cmake --install "$build_dir" --prefix "$prefix"

build_consumer "$prefix" "$scratch/consumer" "$logs/consumer.log"
actual=$("$scratch/consumer/pack_unpack") || fail "pack_unpack exited with status $?"
[ "$actual" = "$consumer_output" ] ||
  fail "pack_unpack printed \"$actual\", not \"$consumer_output\""

# The format components, each found with the library it needs from the
# system, the package itself from the prefix alone.
quietly "$logs/consumer_formats.log" "building tests/consumer_formats against $prefix" bash -c '
  cmake -S tests/consumer_formats -B "$2" -Dxbt_DIR="$1/lib/cmake/xbt" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" &&
  cmake --build "$2"' _ "$prefix" "$scratch/consumer_formats"
actual=$("$scratch/consumer_formats/cast_to_bufr") || fail "cast_to_bufr exited with status $?"
[ "$actual" = "$consumer_formats_output" ] ||
  fail "cast_to_bufr printed \"$actual\", not \"$consumer_formats_output\""

headers=0
while IFS= read -r header; do
  echo "#include <xbt/${header#"$prefix/include/xbt/"}>" |
    c++ -std=c++20 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
      -I"$prefix/include" -x c++ - 2>"$scratch/header.log" ||
    fail "the installed header $header does not compile on its own:
$(cat "$scratch/header.log")"
  headers=$((headers + 1))
done < <(find "$prefix/include/xbt" -name '*.h' | sort)

check_programs "$prefix/bin" installed

echo "consumer test passed: pack_unpack and cast_to_bufr built against the installed package;" \
  "$headers headers compile alone; $programs run"
