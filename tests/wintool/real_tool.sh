#!/usr/bin/env bash
# The real joystick.exe under Wine, on the X server the test gives it, typed into with
# xdotool. Wine shows it no game controller, so it opens its window with the function
# list, says so in a message box of its own, and ends with a failure status once the
# player presses Enter, having written nothing.
#   real_tool.sh <joystick.exe> <folder with tone1.wav and tone2.wav>   (CB_WINE: the Wine command)
set -euo pipefail
exe=$1 tones=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp "$tones/tone1.wav" "$tones/tone2.wav" "$home/"

wait_for_window() {
  local name=$1 found=""
  for _ in $(seq 1 150); do
    found=$(xdotool search --name "$name" 2>/dev/null | head -1) && [ -n "$found" ] && break
    sleep 0.2
  done
  [ -n "$found" ] || { echo "no window named $name" >&2; return 1; }
  echo "$found"
}

CLATTERBOX_HOME="Z:$home" $CB_WINE "$exe" &
tool=$!
wait_for_window '^Clatterbox Joystick Settings$' >/dev/null
box=$(wait_for_window '^Clatterbox Joystick$')
xdotool windowfocus "$box"
xdotool key Return
status=0
wait "$tool" || status=$?
[ "$status" -ne 0 ] || { echo "the tool ended with status 0 without a joystick" >&2; exit 1; }
[ ! -e "$home/joystick.dat" ] || { echo "joystick.dat was written" >&2; exit 1; }
echo "the window and its message shown, ended with status $status"
