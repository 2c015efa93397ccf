#!/usr/bin/env bash
# Load figures for varnel-server: SQLite and PostgreSQL, one and two server processes, each
# under 200 concurrent clients on 1,000 notebooks for SECONDS (default 60).
#   bench/server_load/run.sh BUILD_DIR [SECONDS] [CLIENTS]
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

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$pg_bin" ] && [ -d "$work/pg" ]; then as_pg "$pg_bin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# PostgreSQL refuses to run as root.
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

names() { for i in $(seq -w 0 999); do echo "nb$i"; done; }

# Starts one server on DATABASE and prints its port.
start_server() {
  local fifo="$work/out.$RANDOM"
  "$server" --db "$1" --port 0 --access-log off --max-connections-per-address 0 > "$fifo" 2> "$work/server.err" &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q LISTENING "$fifo" 2>/dev/null; then awk '/LISTENING/ {print $2}' "$fifo"; return; fi
    sleep 0.1
  done
  echo "server did not start: $(cat "$work/server.err")" >&2
  exit 1
}

stop_servers() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=()
}

run_config() {  # ENGINE DATABASE PROCESSES
  local targets=()
  for _ in $(seq "$3"); do targets+=(--target "127.0.0.1:$(start_server "$2")"); done
  echo "== $1, $3 server process(es), $clients clients, 1000 notebooks, ${seconds}s"
  "$load" --keys "$work/keys.$1" "${targets[@]}" --clients "$clients" --seconds "$seconds" || echo "FAILED"
  stop_servers
}

# SQLite
"$server" --db "$work/pages.db" --key-hash-iterations 10000 notebook add $(names) > "$work/keys.sqlite" 2>/dev/null
run_config sqlite "$work/pages.db" 1
run_config sqlite "$work/pages.db" 2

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
"$server" --db "$uri" --key-hash-iterations 10000 notebook add $(names) > "$work/keys.postgresql" 2>/dev/null
run_config postgresql "$uri" 1
run_config postgresql "$uri" 2
