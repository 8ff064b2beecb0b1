#!/usr/bin/env bash
# Throughput and latency of the score server on 127.0.0.1 under wrk.
#
#   bench/server_wrk.sh [build folder] [seconds] [connections]
#
# Starts the build's scoreserver on a free port with a fresh database, then runs wrk
# four times, each for the given time: posting new scores as fast as it can (the write
# path, which also fills the table), posting at a steady load of 16 connections that
# each wait 1 ms between requests, asking for the top ten of a difficulty as fast as it
# can (the read path, what every player's "viewRemoteTop10" and position check do), and
# the same read path at the steady load. The goal: at least 5,000 requests per second with
# a 99th-percentile latency of at most 5 ms, which the steady runs (over 5,000 requests a
# second each) show; the flat-out runs show the most the server can take, where the tail
# is queueing for the machine's cores. While posting, the size of the database's
# write-ahead log is sampled every 0.1 s and the largest size seen is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
seconds=${2:-10}
connections=${3:-16}
server="$build/bin/scoreserver"
[ -x "$server" ] || { echo "no $server: build the scoreserver target first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 2; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# SERVER_OPTIONS adds options of the server, e.g. SERVER_OPTIONS="--wal-pages 16384".
# wrk posts from one address over many connections, as no player does: the per-address
# limits are lifted.
"$server" --port 0 --db "$work/scores.db" --post-burst 0 --max-connections-per-address 1000 ${SERVER_OPTIONS:-} >"$work/out" 2>"$work/err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/err" >&2; exit 1; }
  sleep 0.05
done
base=$(sed -n 's/^scoreserver listening on //p' "$work/out")
[ -n "$base" ] || { echo "scoreserver did not start" >&2; exit 1; }
echo "scoreserver at $base, $(nproc) cores, wrk -t2 -c$connections -d${seconds}s"

echo
echo "== posting scores (update_blah.php) =="
( while :; do stat -c %s "$work/scores.db-wal" 2>/dev/null || true; sleep 0.1; done ) >"$work/wal_sizes" &
sampler_pid=$!
TRANS_BASE=0 wrk -t2 -c"$connections" -d"${seconds}s" --latency -s bench/server_post.lua "$base" | tee "$work/post.txt"
kill "$sampler_pid"; wait "$sampler_pid" 2>/dev/null || true
awk '$1 > most { most = $1 } END { printf "largest write-ahead log while posting: %.1f MB\n", most / 1048576 }' "$work/wal_sizes"

echo
echo "== posting scores, steady load (16 connections, 1 ms between requests) =="
PACE_MS=1 TRANS_BASE=1000000000 wrk -t2 -c16 -d"${seconds}s" --latency -s bench/server_post.lua "$base" |
  tee "$work/post_steady.txt"

view="${base}view_positional.php?InTop=10&GameName=clatterbox&GameID=Cbx7Rq4&GameDifficulty=8"
echo
echo "== top ten of a difficulty (view_positional.php), flat out =="
wrk -t2 -c"$connections" -d"${seconds}s" --latency "$view" | tee "$work/view.txt"

echo
echo "== top ten of a difficulty, steady load (16 connections, 1 ms between requests) =="
wrk -t2 -c16 -d"${seconds}s" --latency -s bench/server_paced.lua "$view" | tee "$work/steady.txt"

# wrk prints latencies as e.g. "99%    1.23ms" (or us / s); compare in milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n = n / 1000; else if (v ~ /ms$/) n = n; else if (v ~ /s$/) n = n * 1000
    printf "%.3f", n }'
}
verdict() {
  local name=$1 file=$2
  local rps p99
  rps=$(awk '/^Requests\/sec:/ { print $2 }' "$file")
  p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$file")")
  local ok=yes
  awk -v r="$rps" 'BEGIN { exit !(r >= 5000) }' || ok=no
  awk -v p="$p99" 'BEGIN { exit !(p <= 5) }' || ok=no
  printf '%-11s %10s requests/s   p99 %8s ms   goal (>= 5000/s, p99 <= 5 ms) met: %s\n' "$name" "$rps" "$p99" "$ok"
}
echo
verdict post "$work/post.txt"
verdict post-steady "$work/post_steady.txt"
verdict view "$work/view.txt"
verdict steady "$work/steady.txt"
