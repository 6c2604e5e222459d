#!/usr/bin/env bash
# Runs the converter on a real full disk: a 64 KiB tmpfs filled to the last
# block. An earlier record must stay as it was, the log must keep no part of
# an entry, and each failure must be named on standard error. Needs the
# right to mount (root); says so and stops where the machine does not allow it.
#   scripts/full_disk_check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
converter="$build_dir/converter/OVRAConverter"
if [ ! -x "$converter" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBT_WERROR=ON
  cmake --build "$build_dir" --target OVRAConverter -j 2
fi

disk=$(mktemp -d)
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  rmdir "$disk"
  echo "skipped: this machine does not allow mounting a tmpfs"
  exit 0
fi
trap 'umount "$disk"; rmdir "$disk"' EXIT

cp examples/T5_00104.prf "$disk/a.prf"  # its probe type, T-5, is logged
printf 'old record' > "$disk/A.bin"
# An earlier log entry that leaves 40 bytes in the log's last 4 KiB page:
# the next entry goes in part-way, then finds no space.
head=$'Error with the Probe type in file /x.prf\nProbe Type             : T-6'
{ printf '%s' "$head"; printf '%*s\n\n' $((4096 - 40 - ${#head} - 2)) ''; } > "$disk/Logfile.txt"
log_before=$(cat "$disk/Logfile.txt")
dd if=/dev/zero of="$disk/filler" bs=1k count=128 2>/dev/null || true

"$converter" -s "RV INVESTIGATOR" -w VLMJ -l 9616888 -d "$disk" -y yyyy 2> "$disk.err" || true
cat "$disk.err"

failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
check "the earlier record stays" test "$(cat "$disk/A.bin")" = "old record"
check "the log keeps only whole entries" test "$(cat "$disk/Logfile.txt")" = "$log_before"
check "the record's failure is named" \
  grep -q "File could not be written 28 ($disk/A.bin: No space left on device)" "$disk.err"
check "the lost log entry is named" grep -q "Log entry for $disk/a.prf lost" "$disk.err"
check "no temporary file stays" test -z "$(find "$disk" -name '*.tmp')"
rm -f "$disk.err"
exit $((failures > 0))
