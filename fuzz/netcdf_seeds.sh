#!/usr/bin/env bash
# Writes the seeds of the netCDF fuzz target into fuzz/corpus/netcdf/: each
# CDL text of fuzz/netcdf_seeds/ through ncgen (classic format; netCDF-4 for a
# name ending in .nc4.cdl), and the small MQNC file again cut short.
#   fuzz/netcdf_seeds.sh
set -euo pipefail
cd "$(dirname "$0")"
out=corpus/netcdf
mkdir -p "$out"
for cdl in netcdf_seeds/*.cdl; do
  name=$(basename "$cdl" .cdl)
  kind=classic
  if [[ $name == *.nc4 ]]; then
    kind=nc4
    name=${name%.nc4}
  fi
  ncgen -k "$kind" -o "$out/$name" "$cdl"
done
head -c $(($(stat -c %s "$out/mqnc_small") - 8)) "$out/mqnc_small" >"$out/mqnc_small_cut_short"
