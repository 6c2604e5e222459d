#!/usr/bin/env bash
# Runs two builds of the xbt program side by side over the same real drops and
# compares everything each command gives: standard output, standard error,
# the exit status, and the files it writes (pictures and BUFR byte for byte,
# netCDF through ncdump without the creation time). For a change that must
# leave the outputs of the drops we already read as they were.
#   scripts/same_outputs.sh OLD_XBT NEW_XBT [INPUT...]
# Without inputs: the MK21 exports of the shared data, the MQNC files, the
# example drops and the records OVRAConverter makes of them (with the
# converter next to NEW_XBT's build). Prints each difference and a count;
# exit 1 when anything differs.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "$2")
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

data=/work/shared/data/xbt
inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  converter=$(dirname "$(dirname "$new")")/converter/OVRAConverter
  mkdir -p "$scratch/records"
  cp examples/*.prf "$scratch/records/"
  "$converter" -s "RV INVESTIGATOR" -w VLMJ -l 9616888 -d "$scratch/records" -y yyyy >/dev/null
  inputs=("$data"/edf_mk21/* "$data"/mqnc_imos/* "$PWD"/examples/*.prf "$scratch"/records/*.bin)
fi

# The commands, each a line; FILE stands for the input, OUT for a fresh output
# directory.
commands=(
  "dump FILE"
  "dump --json FILE"
  "profile FILE"
  "profile --csv --qc FILE"
  "qc --levels FILE"
  "qc --json FILE"
  "qc --compare-to-file-flags FILE"
  "plot --output-dir OUT FILE"
  "bathy FILE"
  "bathy --levels --call-sign VLMJ FILE"
  "bufr -o OUT/drop.bufr FILE"
  "bufr --no-qc -o OUT/drop.bufr --call-sign VLMJ FILE"
  "netcdf -o OUT/cruise.nc FILE"
  "netcdf --sound-speed --no-qc -o OUT/cruise.nc FILE"
  "netcdf --per-profile --output-dir OUT FILE"
  "soundspeed FILE"
  "soundspeed --format caris --thin 0.1 -o OUT/drop.svp FILE"
  "section -o OUT/section.svg FILE"
  "report -o OUT/report.html FILE"
)

# Runs one command with one build in DIR: what it printed, its status, and
# each file it wrote (netCDF as its ncdump without the creation time).
run() {  # run XBT DIR COMMAND FILE
  local xbt=$1 dir=$2 command=$3 file=$4
  rm -rf "$dir" && mkdir -p "$dir/out"
  local words=${command//FILE/$file}
  words=${words//OUT/out}
  (cd "$dir" && status=0 && "$xbt" $words >stdout 2>stderr || status=$?; echo "$status" >status)
  for written in "$dir"/out/*; do
    [ -e "$written" ] || continue
    case $written in
      *.nc) ncdump "$written" | grep -v "date_created" | sed -E "s/(:history = \")[0-9TZ:-]+ /\1/" >"$written.cdl"; rm "$written" ;;
    esac
  done
}

differences=0
runs=0
for file in "${inputs[@]}"; do
  for command in "${commands[@]}"; do
    run "$old" "$scratch/old" "$command" "$file"
    run "$new" "$scratch/new" "$command" "$file"
    runs=$((runs + 1))
    if ! diff -r "$scratch/old" "$scratch/new" >"$scratch/diff" 2>&1; then
      differences=$((differences + 1))
      echo "DIFFERS: xbt ${command//FILE/$file}"
      head -n 20 "$scratch/diff"
    fi
  done
done
echo "$runs runs over ${#inputs[@]} inputs, $differences differ"
[ "$differences" -eq 0 ]
