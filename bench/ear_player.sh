#!/usr/bin/env bash
# The player by ear, five seeded runs (seeds 1 to 5) for each sonar size given (default
# 1 to 5), each with five minutes of play for levels 1 and 2 on Easy. Prints the
# machine's load before each size; failed runs keep their mix and beliefs in
# <build>/Testing/earplayer-bench.
#   bench/ear_player.sh [build/bin] [sizes...]
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1 2 3 4 5)
for size in "${sizes[@]}"; do
  echo "sonar $size, load: $(uptime | sed 's/.*load average: //')"
  CLATTERBOX_BIN="$bin" nice "$bin/earplayer" --runs 5 --seed 1 --sonar "$size" --limit 300 \
    --keep "$bin/../Testing/earplayer-bench" || true
done
