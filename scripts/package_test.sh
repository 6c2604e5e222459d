#!/usr/bin/env bash
# Makes the Debian packages (cpack -G DEB) and checks them without installing
# them: what they hold, what they depend on, that the programs run, that an
# outside project builds against the library and that Debian's Python imports
# the module of python3-xbt, with its xarray engine. Also checks the man pages.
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
rm -f "$build_dir"/xbt-toolkit_*.deb "$build_dir"/python3-xbt_*.deb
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

python_note=""
if [ -f "$build_dir/python/xbt/__init__.py" ]; then
  python_package=$(ls "$build_dir"/python3-xbt_*.deb 2>/dev/null) ||
    fail "the tree has the Python module but cpack made no python3-xbt package"
  dpkg-deb -x "$python_package" "$scratch/python"
  site=$scratch/python/usr/lib/python3/dist-packages
  for file in xbt/__init__.py xbt/backend.py xbt/accessor.py "xbt-$project_version.dist-info/entry_points.txt"; do
    [ -f "$site/$file" ] || fail "$python_package does not hold /usr/lib/python3/dist-packages/$file"
  done
  python_depends=$(dpkg-deb -f "$python_package" Depends)
  for needed in python3-numpy python3-xarray python3-netcdf4 libnetcdf; do
    [[ $python_depends == *$needed* ]] || fail "python3-xbt does not depend on $needed: $python_depends"
  done
  PYTHONPATH=$site /usr/bin/python3 -c '
import xbt, xarray
assert xbt.__file__.startswith("'"$site"'"), xbt.__file__
assert "xbt" in xarray.backends.list_engines()
assert xbt.__version__ == "'"$project_version"'"' 2>"$scratch/python.log" ||
    fail "the packaged module does not import with its engine: $(cat "$scratch/python.log")"
  python_note="; $(basename "$python_package") imports with its xarray engine"
fi

echo "package test passed: $(basename "$package") holds ${#expected[@]} checked files;" \
  "$programs run; depends on: $depends$python_note"
