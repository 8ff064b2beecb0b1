#!/usr/bin/env bash
# The real game's processor use while it waits for the player: starts the game under Xvfb
# with OpenAL's null output, starts a game with the keyboard (xdotool), samples /proc for
# a while, then ends the game and checks that a game really ran (its statistics report
# was written). With "menu" it samples the main menu instead, waiting on its choice; with
# "walking" a level while the player walks back and forth (Right and Left held in turn).
#
#   bench/game_idle_cpu.sh [program folder] [seconds] [level|menu|walking]
#
# The program folder defaults to build/bin (the game and its recordings).
#
# What is counted: the processor time of every thread of the program over the sampled
# wall time (/proc/<pid>/task/*/stat, user and system). OpenAL Soft mixes in threads of
# its own, whose cost depends on its output and period settings and not on the game; with
# gdb at hand those threads are found by their stacks (frames in libopenal) and shown
# apart. The goal, at most 1% of one core waiting and 2.5% walking, is for the whole
# program, mixer included (bench/idle_report.awk). The game thread's wake-ups are counted
# from its voluntary context switches. Each thread's share is also shown to the nanosecond
# (/proc/<pid>/task/<tid>/schedstat) with its wake-ups: the ticks above are 10 ms each.
set -euo pipefail

bin=$(realpath "${1:-build/bin}")
seconds=${2:-20}
mode=${3:-level}
[ -x "$bin/clatterbox" ] || { echo "no clatterbox in $bin" >&2; exit 2; }
case "$mode" in level|menu|walking) ;; *) echo "mode is level, menu or walking, not $mode" >&2; exit 2 ;; esac

home=$(mktemp -d)
xvfb_pid=""
game_pid=""
walker_pid=""
cleanup() {
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null || true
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

# The shown window takes the keys; focusing can fail while the window is still being
# mapped, so it is tried again.
focused=no
for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name '^Clatterbox$' 2>/dev/null | head -1 || true)
    if [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null; then
        focused=yes
        break
    fi
    sleep 0.2
done
[ "$focused" = yes ] || { echo "the game window did not open" >&2; exit 1; }
sleep 2

# Enter cuts the introduction, then the menu's instructions; for a level it chooses
# "startGame", cuts the difficulty menu's instructions and chooses Easy.
presses=5
[ "$mode" = menu ] && presses=2
for _ in $(seq "$presses"); do
    xdotool key Return
    sleep 1.5
done
sleep 3

# OpenAL's threads, by their stacks.
openal_threads=""
if command -v gdb >/dev/null 2>&1; then
    openal_threads=$(gdb -p "$game_pid" -batch -nx -ex 'thread apply all bt' 2>/dev/null | awk '
        /^Thread [0-9]+ \(.*LWP [0-9]+/ { match($0, /LWP [0-9]+/); lwp = substr($0, RSTART + 4, RLENGTH - 4) }
        /libopenal/ && lwp != "" { print lwp; lwp = "" }' | sort -u | paste -sd' ')
    [ -n "$openal_threads" ] || openal_threads="none"
fi

ticks=$(getconf CLK_TCK)
thread_cpu() { awk '{print $14 + $15}' "/proc/$game_pid/task/$1/stat" 2>/dev/null || echo 0; }
cpu() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
# The game thread's wake-ups: every sleep it wakes from is one voluntary context switch.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game_pid/task/$game_pid/status"; }
# Each thread: its id, name, nanoseconds on a processor and voluntary context switches.
threads() {
    local t
    for t in /proc/"$game_pid"/task/*; do
        echo "${t##*/} $(tr ' ' _ < "$t/comm") $(cut -d' ' -f1 "$t/schedstat") $(awk '/^voluntary/ {print $2}' "$t/status")"
    done 2>/dev/null | sort
}
openal_cpu() {
    local sum=0 t
    for t in $openal_threads; do [ "$t" = none ] || sum=$((sum + $(thread_cpu "$t"))); done
    echo "$sum"
}
if [ "$mode" = walking ]; then
    (while :; do
        for key in Right Left; do
            xdotool keydown "$key"; sleep 2; xdotool keyup "$key"
        done
    done) &
    walker_pid=$!
    sleep 1
fi

# The goal holds on a quiet machine: the load beside the figure says whether it was one.
echo "load average before sampling (1, 5, 15 minutes): $(cut -d' ' -f1-3 /proc/loadavg)"
threads_before=$(threads)
before=$(cpu); before_main=$(thread_cpu "$game_pid"); before_al=$(openal_cpu); before_wake=$(wakeups)
start=$(date +%s.%N)
sleep "$seconds"
threads_after=$(threads)
after=$(cpu); after_main=$(thread_cpu "$game_pid"); after_al=$(openal_cpu); after_wake=$(wakeups)
end=$(date +%s.%N)

if [ -n "$walker_pid" ]; then
    kill "$walker_pid"; wait "$walker_pid" 2>/dev/null || true; walker_pid=""
    xdotool keyup Right keyup Left
fi

ran=no
if [ "$mode" != menu ]; then
    # End the game (Escape, then Enter confirms) and wait for its statistics report.
    xdotool key Escape
    sleep 1.5
    xdotool key Return
    for _ in $(seq 60); do
        [ -f "$home/stats.txt" ] && { ran=yes; break; }
        sleep 0.5
    done
else
    kill -0 "$game_pid" 2>/dev/null && ran=yes
fi

awk -v a="$before" -v b="$after" -v am="$before_main" -v bm="$after_main" \
    -v aa="$before_al" -v ba="$after_al" -v aw="$before_wake" -v bw="$after_wake" -v openal="$openal_threads" -v mode="$mode" \
    -v s="$start" -v e="$end" -v t="$ticks" -v ran="$ran" -f "$(dirname "$0")/idle_report.awk"
echo "each thread (id, name, share of one core, wake-ups a second):"
join <(echo "$threads_before") <(echo "$threads_after") | awk -v s="$start" -v e="$end" \
    '{ printf "  %s %s %.3f%% %.0f/s\n", $1, $2, ($6 - $3) / (e - s) / 1e7, ($7 - $4) / (e - s) }'
[ "$ran" = yes ]
