#!/bin/bash
# Start-up as a person sees it: the real VARNEL under a virtual X server, from exec to the first
# frame with content on the X server, and its peak resident memory, over a ten-year notebook
# (3,650 days, the last one today), in three settings:
#   a) a session bus whose desktop portal is already running (a desktop after log-in);
#   b) a new session bus for every run, whose portal the run's own requests start;
#   c) no usable session bus (the address names a socket where nothing listens).
# Each setting: one warm-up run, then REPS runs; medians with min and max.
#   run.sh BUILD_DIR [REPS] [--trace]
# --trace adds the program's own start-up steps (VARNEL_STARTUP_TRACE=1) as milliseconds after
# exec, beside the X server's map and first damage.
set -euo pipefail
build=$(cd "$1" && pwd)
reps=${2:-7}
trace=""
[ "${3:-}" = --trace ] && trace=--trace
here=$(cd "$(dirname "$0")" && pwd)
binary="$build/bin/VARNEL"
[ -x "$binary" ] || { echo "no $binary: build it first"; exit 1; }
"$here/../../scripts/install-bench-deps.sh"

work=$(mktemp -d)
xvfb=""
bus=""
cleanup() {
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  if [ -n "${KEEP_BENCH_FILES:-}" ]; then echo "files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

gcc -O2 -o "$work/xwatch" "$here/xwatch.c" -lX11 -lXdamage -lXfixes
/usr/bin/python3 "$here/gen_home.py" "$work/home" >/dev/null
mkdir -p "$work/bus-home"

# One server for every run, kept as it is between runs (no reset when the last client leaves).
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset DBUS_SESSION_BUS_ADDRESS

measure() {
  /usr/bin/python3 "$here/measure.py" "$binary" "$work/home" "$work/$1.json" --reps "$reps" \
    --xwatch "$work/xwatch" --bus "$2" $trace > "$work/$1.txt"
  if [ -n "$trace" ]; then
    echo "== $1: steps (median ms after exec)"
    sed -n '/^  /p' "$work/$1.txt"
  fi
}

echo "VARNEL start-up under Xvfb, $reps runs per setting (load average $(cut -d' ' -f1-3 /proc/loadavg))"

# a) A session bus whose portal is up before the program starts: its services see the bench's
# home, not the user's.
HOME="$work/bus-home" XDG_RUNTIME_DIR="$work/bus-home" dbus-daemon --session --fork \
  --print-address=1 --print-pid=1 > "$work/bus" 2> /dev/null
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
bus=$(sed -n 2p "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
dbus-send --session --print-reply --reply-timeout=30000 --dest=org.freedesktop.portal.Desktop \
  /org/freedesktop/portal/desktop org.freedesktop.portal.Settings.Read \
  string:org.freedesktop.appearance string:color-scheme > /dev/null 2>&1 ||
  echo "note: the desktop portal did not answer; setting a) runs without it"
measure a inherit
kill "$bus" 2>/dev/null || true
bus=""
unset DBUS_SESSION_BUS_ADDRESS

measure b fresh
measure c none

/usr/bin/python3 - "$work" <<'PY'
import json, os, sys
names = {"a": "a) session bus, portal running", "b": "b) session bus, portal started by the run",
         "c": "c) no usable session bus"}
print(f"{'setting':42s} {'first frame, ms':>28s} {'window mapped, ms':>20s} {'peak RSS, MB':>14s}")
for key, name in names.items():
    s = json.load(open(os.path.join(sys.argv[1], key + ".json")))["summary"]
    f, m, r = s.get("first_paint_ms"), s.get("map_ms"), s.get("VmHWM_MB")
    frame = f"{f['median']:6.0f} [{f['min']:.0f} – {f['max']:.0f}]" if f else "none"
    mapped = f"{m['median']:6.0f}" if m else "none"
    rss = f"{r['median']:6.1f}" if r else "none"
    load = s["load_average"]
    print(f"{name:42s} {frame:>28s} {mapped:>20s} {rss:>14s}   (load {load['start']:.1f} → {load['end']:.1f})")
PY
