#!/usr/bin/env bash
# Posting scores on each store, side by side in one run: the embedded SQLite file, a
# PostgreSQL database behind one server, and the same behind two servers at once.
#
#   bench/server_stores.sh [build folder] [seconds]
#
# Starts a private PostgreSQL 15 on 127.0.0.1 in a temporary folder (as `nobody` when run
# as root, since initdb refuses root), with its default durability: every commit is flushed
# to the disk before the server answers, as SQLite's is. Then, for each store, wrk posts
# new scores (bench/server_post.lua) for the given time, first at a steady load of 16
# connections that each wait 1 ms between requests, then flat out with 16 connections.
# With two servers, each takes half the connections from a wrk of its own; the requests
# per second are added up and the worse 99th percentile is shown. Before that, the disk's
# own flush time is measured (pg_test_fsync), the floor under any durable commit.
# Every server runs with its defaults (access log on, to a file), except that the
# per-address limits are lifted: wrk posts from one address, as no player does.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
seconds=${2:-10}
server="$build/bin/scoreserver"
pgbin=/usr/lib/postgresql/15/bin
[ -x "$server" ] || { echo "no $server: build the scoreserver target first" >&2; exit 2; }
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL 15 is not installed ($pgbin)" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
server_pids=()
pg_running=no
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  server_pids=()
}
cleanup() {
  stop_servers
  [ "$pg_running" = yes ] && as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "load before: $(uptime)"
echo "$(nproc) cores; $seconds s per run"

# The disk's flush: what one durable commit waits for at the least.
mkdir "$work/pg"
[ "$(id -u)" -eq 0 ] && chown nobody "$work/pg"
"$pgbin/pg_test_fsync" -s 1 -f "$work/fsync.test" >"$work/fsync.txt" 2>&1 || true
flush=$(awk '/^ *fdatasync / { print $(NF-1), $NF; exit }' "$work/fsync.txt")
echo "the disk's fdatasync: ${flush:-not measured} (pg_test_fsync, one 8 kB write each)"

as_postgres "$pgbin/initdb" -D "$work/pg/data" -U postgres --auth=trust --no-sync -E UTF8 >/dev/null
pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
  -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$work/pg" start >/dev/null
pg_running=yes
pg_url="postgresql://postgres@127.0.0.1:$pg_port"

# Starts a server on the database given; its base URL in $started.
started=""
start_server() {
  local out="$work/server$((${#server_pids[@]} + 1))"
  "$server" --port 0 --db "$1" --post-burst 0 --max-connections-per-address 1000 >"$out.out" 2>"$out.err" &
  server_pids+=($!)
  for _ in $(seq 200); do
    grep -q "listening on" "$out.out" 2>/dev/null && break
    sleep 0.05
  done
  started=$(sed -n 's/^scoreserver listening on //p' "$out.out")
  [ -n "$started" ] || { echo "scoreserver did not start: $(cat "$out.err")" >&2; exit 1; }
}

# wrk prints latencies as e.g. "99%    1.23ms" (or us / s); in milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n = n / 1000; else if (v ~ /ms$/) n = n; else if (v ~ /s$/) n = n * 1000
    printf "%.3f", n }'
}

run=0
# One wrk run against every base URL given at once, 16 connections shared out; PACE_MS
# set for the steady load. Prints requests/s (summed), the worst p99, and non-2xx answers.
post_load() {
  local pace=$1; shift
  local count=$# i=0 pids=()
  run=$((run + 1))
  for base in "$@"; do
    i=$((i + 1))
    PACE_MS=$pace TRANS_BASE=$(((run * 2 + i) * 1000000000)) \
      wrk -t$((2 / count)) -c$((16 / count)) -d"${seconds}s" --latency -s bench/server_post.lua "$base" \
      >"$work/run$run.$i" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  local rps=0 p99=0 bad=0
  for file in "$work"/run$run.*; do
    rps=$(awk -v sum="$rps" '/^Requests\/sec:/ { sum += $2 } END { print sum }' "$file")
    local mine
    mine=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$file")")
    p99=$(awk -v a="$p99" -v b="$mine" 'BEGIN { print (b > a ? b : a) }')
    bad=$((bad + $(awk '/Non-2xx/ { n += $NF } END { print n + 0 }' "$file")))
  done
  printf '%10.0f %9.2f %8d' "$rps" "$p99" "$bad"
  awk -v r="$rps" -v p="$p99" 'BEGIN { exit !(r >= 5000 && p <= 5) }' && printf '   met\n' || printf '   not met\n'
}

measure() {
  local name=$1; shift
  printf '%-26s %-7s' "$name" steady; post_load 1 "$@"
  printf '%-26s %-7s' "$name" "flat"; post_load 0 "$@"
}

echo
printf '%-26s %-7s %10s %9s %8s   %s\n' store load posts/s "p99 ms" non-2xx "goal (>= 5000/s, p99 <= 5 ms)"
start_server "$work/scores.db"
measure "SQLite" "$started"
stop_servers
"$pgbin/psql" -q -h 127.0.0.1 -p "$pg_port" -U postgres -d postgres -c "CREATE DATABASE one" -c "CREATE DATABASE two"
start_server "$pg_url/one"
measure "PostgreSQL, one server" "$started"
stop_servers
start_server "$pg_url/two"
first=$started
start_server "$pg_url/two"
measure "PostgreSQL, two servers" "$first" "$started"
stop_servers
echo
echo "load after: $(uptime)"
