#!/usr/bin/env bash
# Start-up to the introduction's first sound, the Windows build's game under Wine beside
# the Linux build's, in one run: each start measured as bench_real_game measures it (the
# program on an Xvfb of its own, OpenAL Soft's wave writer as its sound card, the
# introduction found in the written sound), the two builds in turn, with the machine's
# load before and after.
#
#   bench/wine_startup.sh [Linux build] [Windows build] [rounds]
#
# The builds default to build and build-win; each round is 5 starts of each build. Wine's
# server and the prefix's services (build-win/wine) are started first and stay up, as
# ./test has them, so the figure is a start of the game, not of Wine.
set -euo pipefail

linux=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win}")
rounds=${3:-2}
[ -x "$linux/bin/bench_real_game" ] || { echo "no bench_real_game in $linux/bin" >&2; exit 2; }
[ -f "$windows/bin/clatterbox.exe" ] || { echo "no clatterbox.exe in $windows/bin" >&2; exit 2; }

export WINEPREFIX=$windows/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineserver -p >/dev/null 2>&1 || true   # already up: it stays
wine wineboot >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine_command="/usr/bin/env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= $(command -v wine)"

# One benchmark's mean start-up in milliseconds, and where the mix began.
measure() {
  "$@" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_StartupToIntro/ {
      gsub(/"/, "", $1)
      if ($9 == "true") printf "%-32s not measured: %s\n", $1, $10
      else printf "%-32s %8.1f ms (the mix began %6.1f ms after the start)\n", $1, $3, $NF }'
}

echo "uptime before: $(uptime)"
for ((round = 1; round <= rounds; round++)); do
  echo "round $round"
  measure "$linux/bin/bench_real_game" --benchmark_filter='BM_StartupToIntro/100'
  CB_WINE=$wine_command CLATTERBOX_BIN=$windows/bin measure "$linux/bin/bench_real_game" \
    --benchmark_filter='StartupToIntroUnderWine'
done
echo "uptime after: $(uptime)"
