#!/usr/bin/env bash
# The same game on both systems: the soak's sessions of the given seeds, played on the fake
# machine by the Linux build and by the Windows build under Wine, log the same sound
# operations, byte for byte.
#
#   same_sound_log.sh <linux test_soak> <windows test_soak.exe> <source folder> <seed>...
# The environment's CB_WINE runs the Windows program (WINEPREFIX etc. set by the caller).
set -euo pipefail
linux=$1 windows=$2 source=$3
shift 3
folder=$(mktemp -d "${TMPDIR:-/tmp}/cb-soundlog-XXXXXX")
trap 'rm -rf "$folder"' EXIT

for seed in "$@"; do
  CLATTERBOX_SOURCE=$source CLATTERBOX_SOAK_SEED=$seed CLATTERBOX_SOAK_SOUNDLOG=$folder/linux.log \
    "$linux" --gtest_brief=1 >"$folder/linux.out" 2>&1 || { cat "$folder/linux.out"; exit 1; }
  CLATTERBOX_SOURCE=Z:$source CLATTERBOX_SOAK_SEED=$seed CLATTERBOX_SOAK_SOUNDLOG=Z:$folder/windows.log \
    $CB_WINE "$windows" --gtest_brief=1 >"$folder/windows.out" 2>&1 || { cat "$folder/windows.out"; exit 1; }
done

lines=$(wc -l <"$folder/linux.log")
if [ "$lines" -lt 1000 ]; then
  echo "the Linux build logged only $lines lines: the sessions played too little to compare"
  exit 1
fi
if ! cmp "$folder/linux.log" "$folder/windows.log"; then
  diff "$folder/linux.log" "$folder/windows.log" | head -n 20
  exit 1
fi
echo "the sound logs of seeds $* are the same on both systems: $lines lines, $(wc -c <"$folder/linux.log") bytes"
