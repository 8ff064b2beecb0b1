#!/bin/sh
# Runs a command with the project's score server listening on 127.0.0.1, on a free port and
# with a database of its own, its address in CLATTERBOX_SCORE_SERVER; stops the server after.
#
#   with_score_server.sh <scoreserver program> <command> [arguments...]
set -u
server=$1
shift
[ -x "$server" ] || { echo "no score server at $server" >&2; exit 1; }
work=$(mktemp -d)
"$server" --host 127.0.0.1 --port 0 --db "$work/scores.db" --post-burst 0 >"$work/output" 2>"$work/errors" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# The first line names the address, once the server listens.
address=""
tries=0
while [ -z "$address" ] && [ "$tries" -lt 200 ] && kill -0 "$pid" 2>/dev/null; do
  line=$(head -n 1 "$work/output")
  case "$line" in
    "scoreserver listening on "*) address=${line#scoreserver listening on } ;;
    *) sleep 0.1; tries=$((tries + 1)) ;;
  esac
done
if [ -z "$address" ]; then
  echo "the score server did not start:" >&2
  cat "$work/errors" >&2
  exit 1
fi
CLATTERBOX_SCORE_SERVER=$address "$@"
