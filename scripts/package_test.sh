#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB) and checks it without installing it:
# what it holds, what it depends on, that its programs run and that an outside
# project builds against the library it carries. Also checks the man pages.
#   scripts/package_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
check="package test"
source scripts/lib.sh
use_scratch

build_dir=${1:-build}
logs=$build_dir/logs

groff -man -ww -z man/*.1 2>"$scratch/man.log" && [ ! -s "$scratch/man.log" ] ||
  fail "the man pages have roff warnings:
$(cat "$scratch/man.log")"

build_tree "$build_dir"
rm -f "$build_dir"/xbt-toolkit_*.deb
quietly "$logs/cpack.log" "making the Debian package" \
  bash -c 'cd "$1" && cpack -G DEB' _ "$build_dir"
package=$(ls "$build_dir"/xbt-toolkit_*.deb)

expected=(usr/bin/OVRAConverter usr/share/man/man1/OVRAConverter.1.gz usr/lib/libxbt.a
  usr/include/xbt/version.h usr/include/xbt/reports/xbt_report.h
  usr/lib/cmake/xbt/xbtConfig.cmake usr/lib/cmake/xbt/xbtConfigVersion.cmake)
[ -f tools/CMakeLists.txt ] && expected+=(usr/bin/xbt usr/share/man/man1/xbt.1.gz)
dpkg-deb -x "$package" "$scratch/root"
for file in "${expected[@]}"; do
  [ -f "$scratch/root/$file" ] || fail "$package does not hold /$file"
done

depends=$(dpkg-deb -f "$package" Depends)
[[ $depends == *libstdc++6* ]] || fail "Depends does not name the C++ run-time: $depends"
if [ -f tools/CMakeLists.txt ]; then
  [[ $depends == *libeccodes* ]] || fail "Depends does not name ecCodes: $depends"
  [[ $depends == *libwreport* ]] || fail "Depends does not name wreport: $depends"
fi

[ "$(dpkg-deb -f "$package" Version)" = "$project_version" ] ||
  fail "the package's version is not the project's, $project_version"
check_programs "$scratch/root/usr/bin" packaged

build_consumer "$scratch/root/usr" "$scratch/consumer" "$logs/package-consumer.log"
[ "$("$scratch/consumer/pack_unpack")" = "$consumer_output" ] ||
  fail "pack_unpack built against the package does not print \"$consumer_output\""

echo "package test passed: $(basename "$package") holds ${#expected[@]} checked files;" \
  "$programs run; depends on: $depends"
