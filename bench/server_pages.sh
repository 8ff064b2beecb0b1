#!/usr/bin/env bash
# The score server's front page under wrk, with and without its page cache, beside the
# game's top-ten request, in one run.
#
#   bench/server_pages.sh [build folder] [seconds] [connections]
#
# Fills a fresh SQLite database with scores on Easy, Normal and Crazy (wrk posting for 2 s
# each), then starts two servers on it: one as shipped (each page made at most once in
# 5 s) and one with --page-cache-seconds 0 (every request made from the database). wrk asks
# each, flat out, for the front page (/), and the first for the game's top ten of a
# difficulty (view_positional.php), the request every player's game makes. It prints the
# front page's size in bytes and the load average before and after each run: the machine
# is shared, so the figures are only comparable within one run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
seconds=${2:-10}
connections=${3:-16}
server="$build/bin/scoreserver"
[ -x "$server" ] || { echo "no $server: build the scoreserver target first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server on the database with the options given; its base URL in $base.
# wrk asks from one address over many connections, as no reader does: the per-address
# limits are lifted.
start_server() {
  local name=$1; shift
  "$server" --port 0 --db "$work/scores.db" --post-burst 0 --page-burst 0 --max-connections-per-address 1000 \
    --access-log no "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q "listening on" "$work/$name.out" 2>/dev/null && break
    sleep 0.05
  done
  base=$(sed -n 's/^scoreserver listening on //p' "$work/$name.out")
  [ -n "$base" ] || { cat "$work/$name.err" >&2; echo "scoreserver did not start" >&2; exit 1; }
}

start_server cached
cached=$base
for code in 9 8 7; do
  DIFFICULTY=$code TRANS_BASE=$((code * 1000000000)) wrk -t2 -c16 -d2s -s bench/server_post.lua "$cached" >/dev/null
done
start_server uncached --page-cache-seconds 0
uncached=$base
echo "scoreserver at $cached (cached) and $uncached (uncached), $(nproc) cores, wrk -t2 -c$connections -d${seconds}s"
echo "front page: $(curl -s "$cached" | wc -c) bytes (the best ten of three difficulties)"

run() {
  local name=$1 url=$2
  echo
  echo "== $name: $url =="
  echo "load before: $(uptime | sed 's/.*load average: //')"
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "$url" | tee "$work/$name.txt"
  echo "load after: $(uptime | sed 's/.*load average: //')"
}
run top-ten "${cached}view_positional.php?InTop=10&GameName=clatterbox&GameID=Cbx7Rq4&GameDifficulty=8"
run front-cached "$cached"
run front-uncached "$uncached"

echo
for name in top-ten front-cached front-uncached; do
  printf '%-15s %10s requests/s   p99 %s\n' "$name" "$(awk '/^Requests\/sec:/ { print $2 }' "$work/$name.txt")" \
    "$(awk '$1 == "99%" { print $2 }' "$work/$name.txt")"
done
if command -v sqlite3 >/dev/null; then
  echo "scores in the database (difficulty code|count): $(sqlite3 "$work/scores.db" \
    'SELECT difficulty, count(*) FROM scores GROUP BY difficulty' | tr '\n' ' ')"
fi
