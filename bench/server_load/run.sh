#!/usr/bin/env bash
# Load figures for varnel-server: SQLite and PostgreSQL, one and two server processes, each
# under 200 concurrent clients on 1,000 notebooks for SECONDS (default 60); then SQLite with
# BIG_NOTEBOOKS notebooks (default 2,000) of ten years of pages each (about 900 bytes a page,
# so about 8 GB of disk for 2,000), where every export streams 3,650 pages. After each run the peak
# resident memory of every server process is printed. Two SQLite runs add FLOOD connections
# (default 200) that send wrong keys all the while, each from an address of its own
# (127.0.0.2 on; the real clients come from 127.0.0.1): one with the server's failed-key limit
# as it is by default, one without it (every wrong key is then checked, as behind a proxy).
# The server then takes up to 512 connections, so that real clients and flood both fit.
#   bench/server_load/run.sh BUILD_DIR [SECONDS] [CLIENTS]
#   BIG_NOTEBOOKS=0 skips the ten-year run, FLOOD=0 the wrong-key runs.
# Everything runs on 127.0.0.1 in a temporary folder that is removed afterwards.
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-60}
clients=${3:-200}
server="$build/bin/varnel-server"
load="$build/bin/varnel-server-load"
work=$(mktemp -d)
pids=()
pg_bin=""
server_options=()  # more options for the servers of the next run

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$pg_bin" ] && [ -d "$work/pg" ]; then as_pg "$pg_bin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# PostgreSQL refuses to run as root.
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

names() { for i in $(seq -w 0 $(($1 - 1))); do echo "nb$i"; done; }

# Starts one server on DATABASE; sets started_port and adds its process to pids.
start_server() {
  local out="$work/out.$RANDOM"
  "$server" --db "$1" --port 0 --access-log off --max-connections-per-address 0 "${server_options[@]}" \
    > "$out" 2> "$work/server.err" &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q LISTENING "$out" 2>/dev/null; then started_port=$(awk '/LISTENING/ {print $2}' "$out"); return; fi
    sleep 0.1
  done
  echo "server did not start: $(cat "$work/server.err")" >&2
  exit 1
}

# Prints each server's peak resident memory, then stops it.
stop_servers() {
  for pid in "${pids[@]}"; do
    echo "server process $pid: peak resident memory $(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' /proc/"$pid"/status)"
    kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  done
  pids=()
}

run_config() {  # KEYS DATABASE PROCESSES TITLE [LOAD OPTIONS...]
  local targets=()
  for _ in $(seq "$3"); do start_server "$2"; targets+=(--target "127.0.0.1:$started_port"); done
  echo "== $4, $3 server process(es), $clients clients, ${seconds}s"
  "$load" --keys "$1" "${targets[@]}" --clients "$clients" --seconds "$seconds" "${@:5}" || echo "FAILED"
  stop_servers
}

# SQLite
"$server" --db "$work/pages.db" notebook add $(names 1000) > "$work/keys.sqlite" 2>/dev/null
run_config "$work/keys.sqlite" "$work/pages.db" 1 "sqlite, 1000 notebooks"
run_config "$work/keys.sqlite" "$work/pages.db" 2 "sqlite, 1000 notebooks"

# SQLite while connections send wrong keys
flood=${FLOOD:-200}
if [ "$flood" -gt 0 ]; then
  server_options=(--max-connections 512)
  run_config "$work/keys.sqlite" "$work/pages.db" 1 "sqlite, 1000 notebooks, $flood wrong-key connections, failed-key limit 30/min" \
    --wrong-key-flood "$flood"
  server_options=(--max-connections 512 --key-failures-per-minute 0)
  run_config "$work/keys.sqlite" "$work/pages.db" 1 "sqlite, 1000 notebooks, $flood wrong-key connections, no failed-key limit" \
    --wrong-key-flood "$flood"
  server_options=()
fi

# SQLite with notebooks of ten years each: the pages are written straight into the file.
big=${BIG_NOTEBOOKS:-2000}
if [ "$big" -gt 0 ]; then
  "$server" --db "$work/big.db" notebook add $(names "$big") > "$work/keys.big" 2>/dev/null
  started=$(date +%s)
  python3 - "$work/big.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
# A rollback journal keeps an insert into empty tables small (a write-ahead log would hold it all).
db.execute("PRAGMA journal_mode=DELETE")
db.execute("PRAGMA synchronous=OFF")
# A page shaped like an encrypted one: about 900 bytes (a page still stored within its table row), one card, one to-do.
db.execute("""
WITH RECURSIVE day(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM day WHERE i < 3649)
INSERT INTO pages(notebook, day_key, body, updated_at)
SELECT n.name, d.key,
  '{"date":"' || d.key || '","notes":"enc:v1:' || hex(randomblob(250)) || '","notesCategory":"private",'
  || '"timelineEntries":[{"id":"c1","start":"' || d.key || 'T09:00:00.000","end":"' || d.key || 'T10:00:00.000",'
  || '"title":"enc:v1:AAAA","note":null,"category":"business","gridX":0,"gridY":18,"gridWidth":2,"gridHeight":2,'
  || '"color":null}],"todos":[{"id":"t1","text":"enc:v1:BBBB","done":false,"category":"private"}],'
  || '"updatedAt":"' || d.key || 'T10:00:00.000","holidayName":null}', 0
FROM notebooks n CROSS JOIN (SELECT date('2021-01-01', '+' || i || ' days') AS key FROM day) d""")
db.commit()
PY
  echo "wrote $big notebooks x 3650 pages in $(( $(date +%s) - started )) s ($(du -h "$work/big.db" | cut -f1))"
  run_config "$work/keys.big" "$work/big.db" 1 "sqlite, $big notebooks of ten years"
  rm -f "$work"/big.db*
fi

# PostgreSQL, in a throw-away cluster
if command -v initdb >/dev/null; then pg_bin=$(dirname "$(readlink -f "$(command -v initdb)")");
else pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1); fi
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then echo "PostgreSQL is not installed: skipped"; exit 0; fi
mkdir -p "$work/pg"
[ "$(id -u)" -eq 0 ] && chown postgres "$work" "$work/pg"
chmod 755 "$work"
port=$(free_port)
as_pg "$pg_bin/initdb" -D "$work/pg" -A trust -U postgres -E UTF8 --locale=C >/dev/null
as_pg "$pg_bin/pg_ctl" -D "$work/pg" -l "$work/pg/log" -w \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$work/pg -c max_connections=100" start >/dev/null
as_pg "$pg_bin/createdb" -h 127.0.0.1 -p "$port" -U postgres varnel
uri="postgresql://postgres@127.0.0.1:$port/varnel"
"$server" --db "$uri" notebook add $(names 1000) > "$work/keys.postgresql" 2>/dev/null
run_config "$work/keys.postgresql" "$uri" 1 "postgresql, 1000 notebooks"
run_config "$work/keys.postgresql" "$uri" 2 "postgresql, 1000 notebooks"
