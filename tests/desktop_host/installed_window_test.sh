#!/bin/sh
# The installed VARNEL under a virtual X server: one window titled "VARNEL" at (10, 10) with
# 1280 x 720 pixels, whose pixels at the moment it maps are already today's stored page, and whose
# title bar follows the desktop portal's colour scheme (when dbus-daemon is there to carry a
# stand-in portal); closing it exits 0; a missing or broken application library exits 1 with
# the message; arguments reach the library as UTF-8.
# Usage: installed_window_test.sh <build folder> <map_snapshot program> <fake_portal program>
set -eu
build="$1"
snap="$2"
portal_program="$3"
. "$(dirname "$0")/close_window.sh"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=""
app=""
bus=""
portal=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$portal" ] && kill "$portal" 2>/dev/null || true
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" --component desktop >/dev/null
varnel="$work/prefix/bin/varnel"
[ -x "$varnel" ] || fail "no $varnel after installing"

# A missing or broken library is reported without any display.
cp -a "$work/prefix/lib/varnel" "$work/broken"
rm "$work/broken/data/libapp.so"
for state in missing broken; do
  [ "$state" = broken ] && echo "not a library" > "$work/broken/data/libapp.so"
  rc=0
  "$work/broken/VARNEL" > "$work/out" 2> "$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "library $state: exit code $rc, expected 1"
  head -n 1 "$work/err" | grep -qx "Failed to create view controller." || fail "library $state: stderr was $(cat "$work/err")"
done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Arguments reach the library's entry as UTF-8, each one whole; one that is not valid UTF-8
# arrives empty, so nothing is written under a garbled name.
QT_QPA_PLATFORM=offscreen "$varnel" --pdf 2024-05-03 "$work/日記 ü.pdf" > "$work/out" 2>&1 ||
  fail "--pdf with a Japanese file name: $(cat "$work/out")"
[ -s "$work/日記 ü.pdf" ] || fail "no PDF under the Japanese file name"
bad=$(printf '%s/\377.pdf' "$work")
rc=0
QT_QPA_PLATFORM=offscreen "$varnel" --pdf 2024-05-03 "$bad" > "$work/out" 2>&1 || rc=$?
[ "$rc" -ne 0 ] && [ ! -e "$bad" ] || fail "an argument that is not UTF-8 was passed on (exit $rc)"

# Today's page has cards, to-dos and notes, so that its first frame can be told from an empty one.
today=$(date +%Y-%m-%d)
cat > "$work/today.json" <<EOF
{"schemaVersion": 1, "exportedAt": "${today}T08:00:00.000", "exportedRange": null, "days": [
 {"date": "$today", "notes": "朝から雨。Reviewed the release notes for the beta build.", "notesCategory": "private",
  "timelineEntries": [
   {"id": "c1", "start": "${today}T09:00:00.000", "end": null, "title": "会議 alpha", "note": "", "category": "private",
    "gridX": 0, "gridY": 18, "gridWidth": 2, "gridHeight": 2, "color": "#FFF9C4"},
   {"id": "c2", "start": "${today}T13:00:00.000", "end": null, "title": "朝会 standup", "note": "", "category": "business",
    "gridX": 2, "gridY": 26, "gridWidth": 2, "gridHeight": 3, "color": "#E1F5FE"}],
  "todos": [{"id": "t1", "text": "牛乳を買う", "done": false, "category": "private"},
            {"id": "t2", "text": "send invoice to client", "done": true, "category": "business"}],
  "holidayName": null, "updatedAt": "${today}T08:00:00.000"}]}
EOF
QT_QPA_PLATFORM=offscreen "$varnel" --import "$work/today.json" > "$work/out" 2>&1 || fail "importing today's page: $(cat "$work/out")"

# A display of its own, on a free number chosen by the server.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

# A private session bus with a portal that prefers dark.
if command -v dbus-daemon >/dev/null 2>&1; then
  dbus-daemon --session --nofork --print-address=5 5> "$work/bus" 2>/dev/null &
  bus=$!
  for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
  [ -s "$work/bus" ] || fail "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
  mkfifo "$work/portal_in"
  QT_QPA_PLATFORM=offscreen "$portal_program" 1 < "$work/portal_in" > "$work/portal_out" &
  portal=$!
  exec 4> "$work/portal_in"
  for _ in $(seq 100); do grep -q READY "$work/portal_out" 2>/dev/null && break; sleep 0.05; done
  grep -q READY "$work/portal_out" || fail "the stand-in portal did not start"
fi
title_bar_becomes() {
  for _ in $(seq 100); do
    [ "$("$snap" --property "$window" _GTK_THEME_VARIANT)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "title bar variant '$("$snap" --property "$window" _GTK_THEME_VARIANT)', expected $1"
}

# Watch for the first window to map, then start the program.
"$snap" "$work/first.ppm" > "$work/mapped" &
watcher=$!
for _ in $(seq 100); do grep -q READY "$work/mapped" 2>/dev/null && break; sleep 0.05; done
"$varnel" > "$work/app.out" 2>&1 &
app=$!
wait "$watcher" || fail "no window mapped: $(cat "$work/app.out")"
window=$(tail -n 1 "$work/mapped")

visible=$(xdotool search --onlyvisible --name '^VARNEL$' || true)
[ "$(echo "$visible" | grep -c .)" -eq 1 ] || fail "expected one visible VARNEL window, found: $visible"
[ "$visible" = "$window" ] || fail "the window that mapped ($window) is not the VARNEL window ($visible)"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q "Position: 10,10" || fail "window position: $geometry"
echo "$geometry" | grep -q "Geometry: 1280x720" || fail "window size: $geometry"

# The title bar follows the portal's colour scheme, again when it changes.
if [ -n "$portal" ]; then
  title_bar_becomes dark
  echo 2 >&4
  title_bar_becomes light
fi

# The frame seen at mapping is the page the window settles on, today's cards and to-dos
# included (the clock and the sync dot may differ by a few pixels), not an empty window
# (without holding, the screen behind it) nor an empty page; the day page has many colours.
sleep 1
"$snap" --grab "$window" "$work/settled.ppm" || fail "cannot copy the settled window"
set -- $("$snap" --compare "$work/first.ppm" "$work/settled.ppm")
differing=$1
colours=$2
[ "$colours" -ge 16 ] || fail "the settled window shows only $colours colours: no day page"
total=$((1280 * 720))
[ "$differing" -lt $((total / 50)) ] || fail "the first frame differs from the page in $differing of $total pixels"

# A start that never talks to a server nor opens an encrypted notebook loads neither the
# network library nor libcrypto: both are opened on first use.
[ -f "$work/prefix/lib/varnel/data/libvarnel_network.so" ] || fail "the network library is not installed"
for lib in libvarnel_network.so libQt6Network.so libcrypto.so; do
  ! grep -q "/$lib" "/proc/$app/maps" || fail "$lib was loaded by a start that needs no server"
done

close_window "$snap" "$window" "$app" || fail "still running 10 s after its window was asked to close"
rc=0
wait "$app" || rc=$?
app=""
[ "$rc" -eq 0 ] || fail "exit code $rc after closing the window"
echo "one window at 10,10 1280x720; first frame = page ($differing pixels differ); exit codes 0 and 1"
