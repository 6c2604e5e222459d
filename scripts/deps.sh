#!/usr/bin/env bash
# Installs what building and testing need, when it is not there yet: cmake,
# g++, GoogleTest, zlib (the WOD reader's gzip, and the tests' independent
# CRC-32 oracle), CLI11,
# nlohmann-json, ecCodes (the BUFR reader, and the tools that decode
# messages in the tests), wreport (the BUFR writer) and the netCDF C library
# (the xbt program and its BUFR and netCDF tests, ncdump and udunits2 among
# them), expat (the
# tests' XML parser for the plots), Google Benchmark, ccache to make rebuilds
# quick, time (peak memory in the scripts), and what the Debian package and
# its check need (dpkg-shlibdeps, groff to check the man pages); the Levitus
# climatology and ETOPO5 sea floor of ferret-datasets (without Ferret itself,
# which it only recommends) for quality control and sound speed, and
# python3-netcdf4 for the script that writes the background test's table;
# GSHHG's shorelines for the maps of the cruise report (gmt-gshhg-low) and
# Chromium, in which the report is rendered and checked; clang, which CI
# builds with beside g++; pdftotext to read the WOD manual in
# ../shared/data/docs as text; the Python module's build and tests: pybind11,
# the Python headers, numpy, xarray, netCDF4 (the engine opens the toolkit's
# CF layout through it), dask (xarray.open_mfdataset) and pytest, all for
# Debian's own /usr/bin/python3. With --fuzz also libFuzzer and the LLVM
# coverage tools (fuzz/run.sh, fuzz/coverage.sh).
set -euo pipefail

missing=()
need() {  # need PACKAGE FILE-OR-COMMAND
  if [[ $2 == /* ]]; then [ -e "$2" ] || missing+=("$1")
  else command -v "$2" >/dev/null 2>&1 || missing+=("$1"); fi
}
need cmake cmake
need g++ g++
need libgtest-dev /usr/include/gtest/gtest.h
need zlib1g-dev /usr/include/zlib.h
need libcli11-dev /usr/include/CLI/CLI.hpp
need nlohmann-json3-dev /usr/include/nlohmann/json.hpp
need libeccodes-dev "/usr/include/$(gcc -print-multiarch)/eccodes.h"
need libeccodes-tools bufr_dump
need libwreport-dev /usr/include/wreport/bulletin.h
need libnetcdf-dev /usr/include/netcdf.h
need netcdf-bin ncdump
need udunits-bin udunits2
need libexpat1-dev /usr/include/expat.h
need libbenchmark-dev /usr/include/benchmark/benchmark.h
need ccache ccache
need time /usr/bin/time
need dpkg-dev dpkg-shlibdeps
need groff-base groff
need poppler-utils pdftotext
need ferret-datasets /usr/share/ferret-vis/data/etopo5.cdf
need python3-netcdf4 /usr/lib/python3/dist-packages/netCDF4
need gmt-gshhg-low /usr/share/gmt-gshhg/binned_GSHHS_l.nc
need chromium chromium
need clang-14 clang++-14
need pybind11-dev /usr/lib/cmake/pybind11/pybind11Config.cmake
need python3-dev /usr/bin/python3-config
need python3-numpy /usr/lib/python3/dist-packages/numpy/__init__.py
need python3-xarray /usr/lib/python3/dist-packages/xarray/__init__.py
need python3-dask /usr/lib/python3/dist-packages/dask/__init__.py
need python3-pytest /usr/lib/python3/dist-packages/pytest/__init__.py
if [[ ${1:-} == --fuzz ]]; then
  fuzzer_runtime=$(compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" | head -n 1 || true)
  need libclang-rt-14-dev "$fuzzer_runtime"
  need llvm-14 llvm-profdata-14
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # ferret-datasets recommends Ferret itself and its desktop, which nothing
  # here needs: it goes in on its own, without what it recommends.
  others=() data=()
  for package in "${missing[@]}"; do
    if [[ $package == ferret-datasets ]]; then data+=("$package"); else others+=("$package"); fi
  done
  if [ ${#others[@]} -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${others[@]}"
  fi
  if [ ${#data[@]} -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${data[@]}"
  fi
fi
