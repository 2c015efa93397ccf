#!/bin/sh
# VARNEL as a screen reader meets it: the real program under a virtual X server, with its
# widget tree on the accessibility bus (AT-SPI) of a private session bus. A client on that bus
# checks the names of every button and text field, reads and edits the notes, adds two to-dos
# and ticks one; the program is then stopped by SIGTERM as at log-out, and after a restart (now
# in English) the client finds the notes and to-dos as it left them and the window is closed
# as a window manager would.
# Usage: screen_reader_test.sh <build folder> <map_snapshot program>
set -eu
build="$1"
snap="$2"
. "$(dirname "$0")/close_window.sh"
here=$(cd "$(dirname "$0")" && pwd)
client="$here/screen_reader_client.py"

skip() {
  echo "SKIP: $* (scripts/install-deps.sh installs it)"
  exit 77
}

if [ "${SCREEN_READER_TEST_ON_BUS:-}" != 1 ]; then
  for tool in Xvfb xdotool dbus-run-session dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  launcher=""
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher="$candidate"
  done
  [ -n "$launcher" ] || skip "the accessibility bus (at-spi2-core) is not installed"
  # The system's Python, which has the introspection bindings (another one on PATH may not).
  python=""
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
      >/dev/null 2>&1; then
      python="$candidate"
      break
    fi
  done
  [ -n "$python" ] || skip "python3 with the AT-SPI bindings (gir1.2-atspi-2.0, python3-gi) is not installed"
  export SCREEN_READER_TEST_ON_BUS=1 SCREEN_READER_PYTHON="$python"
  unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
  # dbus-run-session starts the session bus and ends it, with what it started, afterwards.
  exec dbus-run-session -- sh "$0" "$@"
fi

python="$SCREEN_READER_PYTHON"
work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/app.out" ] && sed 's/^/  app: /' "$work/app.out"
  exit 1
}

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8 LANGUAGE=
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Starts the program, lets the client do its part, then ends it and expects exit 0: with
# "term" the system asks it to stop (SIGTERM, as at log-out), otherwise its window is closed.
session() {
  "$build/bin/VARNEL" > "$work/app.out" 2>&1 &
  app=$!
  "$python" "$client" "$1" "$2" || fail "the screen reader's view ($1, $2)"
  if [ "${3:-}" = term ]; then
    kill -TERM "$app"
    rc=0
    wait "$app" || rc=$?
    app=""
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
    return
  fi
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^VARNEL$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no VARNEL window to close"
  close_window "$snap" "$window" "$app" || fail "still running 10 s after its window was asked to close"
  rc=0
  wait "$app" || rc=$?
  app=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing the window"
}

# The accessibility bus starts on demand (its launcher is activated on the session bus) and on a
# busy machine may take a while to listen: the program and the client connect once it answers.
a11y=""
for _ in $(seq 200); do
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
         2>/dev/null | tr -d ' ') || a11y=""
  if [ -n "$a11y" ] && dbus-send --bus="$a11y" --print-reply --dest=org.freedesktop.DBus / \
       org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    break
  fi
  a11y=""
  sleep 0.1
done
[ -n "$a11y" ] || fail "the accessibility bus did not answer within 20 s"

# The notes just typed are still waiting for their pause: the stop must write them.
session edit ja term
settings="$XDG_CONFIG_HOME/varnel/varnel.ini"
[ -f "$settings" ] || fail "no settings file at $settings"
sed -i '/^\[General\]$/a app_language=en' "$settings"
session read en
echo "names, notes and to-dos read and edited over AT-SPI, kept across a restart"
