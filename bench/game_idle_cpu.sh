#!/usr/bin/env bash
# The real game's processor use while a level runs and no key is pressed: starts the game
# under Xvfb with OpenAL's null output, starts a game with the keyboard (xdotool), samples
# /proc for a while, then ends the game and checks that a game really ran (its statistics
# report was written).
#
#   bench/game_idle_cpu.sh [program folder] [seconds]
#
# The program folder defaults to build/bin (the game and its recordings).
set -euo pipefail

bin=$(realpath "${1:-build/bin}")
seconds=${2:-20}
[ -x "$bin/clatterbox" ] || { echo "no clatterbox in $bin" >&2; exit 2; }

home=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# A program folder of its own: the recordings, a player profile, default options.
ln -s "$bin"/*.wav "$home"/
printf '"Bench"\r\n""\r\n""\r\n' > "$home/config.dat"

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display

CLATTERBOX_HOME="$home" ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$bin/clatterbox" &
game_pid=$!

window=""
for _ in $(seq 50); do
    window=$(xdotool search --name '^Clatterbox$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the game window did not open" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2

# Enter cuts the introduction, then the menu's instructions, chooses "startGame", cuts
# the difficulty menu's instructions and chooses Easy.
for _ in 1 2 3 4 5; do
    xdotool key Return
    sleep 1.5
done
sleep 3

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
main_cpu() { awk '{print $14 + $15}' "/proc/$game_pid/task/$game_pid/stat"; }
before=$(cpu); before_main=$(main_cpu); start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu); after_main=$(main_cpu); end=$(date +%s.%N)

# End the game (Escape, then Enter confirms) and wait for its statistics report.
xdotool key Escape
sleep 1.5
xdotool key Return
ran=no
for _ in $(seq 60); do
    [ -f "$home/stats.txt" ] && { ran=yes; break; }
    sleep 0.5
done

awk -v a="$before" -v b="$after" -v am="$before_main" -v bm="$after_main" \
    -v s="$start" -v e="$end" -v t="$ticks" -v ran="$ran" 'BEGIN {
    wall = e - s
    whole = (b - a) / t / wall * 100
    main = (bm - am) / t / wall * 100
    printf "idle level, %.1f s: whole program %.2f%% of one core, game thread %.2f%%\n", wall, whole, main
    printf "a game was running: %s\n", ran
    printf "goal: at most 2%% -> %s\n", (whole <= 2 ? "met" : "not met")
}'
[ "$ran" = yes ]
