#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB) and checks it without installing it:
# what it holds, what it depends on, that its programs run and that an outside
# project builds against the library it carries. Also checks the man pages.
#   scripts/package_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quiet.sh

build_dir=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs=$build_dir/logs

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

groff -man -ww -z man/*.1 2>"$work/man.log" && [ ! -s "$work/man.log" ] ||
  fail "the man pages have roff warnings:
$(cat "$work/man.log")"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  quietly "$logs/configure.log" "configuring $build_dir" \
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
fi
quietly "$logs/build.log" "building $build_dir" cmake --build "$build_dir" -j "$(nproc)"
rm -f "$build_dir"/xbt-toolkit_*.deb
quietly "$logs/cpack.log" "making the Debian package" \
  bash -c 'cd "$1" && cpack -G DEB' _ "$build_dir"
package=$(ls "$build_dir"/xbt-toolkit_*.deb)

expected=(usr/bin/OVRAConverter usr/share/man/man1/OVRAConverter.1.gz usr/lib/libxbt.a
  usr/include/xbt/version.h usr/include/xbt/reports/xbt_report.h
  usr/lib/cmake/xbt/xbtConfig.cmake usr/lib/cmake/xbt/xbtConfigVersion.cmake)
[ -f tools/CMakeLists.txt ] && expected+=(usr/bin/xbt usr/share/man/man1/xbt.1.gz)
dpkg-deb -x "$package" "$work/root"
for file in "${expected[@]}"; do
  [ -f "$work/root/$file" ] || fail "$package does not hold /$file"
done

depends=$(dpkg-deb -f "$package" Depends)
[[ $depends == *libstdc++6* ]] || fail "Depends does not name the C++ run-time: $depends"
if [ -f tools/CMakeLists.txt ]; then
  [[ $depends == *libeccodes* ]] || fail "Depends does not name ecCodes: $depends"
fi

version=$(dpkg-deb -f "$package" Version)
"$work/root/usr/bin/OVRAConverter" | grep -q '^Usage: OVRAConverter ' ||
  fail "the packaged OVRAConverter does not print its usage line"
if [ -f tools/CMakeLists.txt ]; then
  "$work/root/usr/bin/xbt" --version | grep -qF "$version" ||
    fail "the packaged xbt --version does not name version $version"
fi

quietly "$logs/package-consumer.log" "building tests/consumer against the package" bash -c '
  cmake -S tests/consumer -B "$1" -DCMAKE_PREFIX_PATH="$2" \
    -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF &&
  cmake --build "$1" && "$1/pack_unpack"' _ "$work/consumer" "$work/root/usr"

echo "package test passed: $(basename "$package") holds ${#expected[@]} checked files," \
  "depends on: $depends"
