#!/bin/sh
# Builds the Debian package with cpack, installs it with apt-get as a user would, starts the
# installed program under a virtual X server of its own and saves the screenshot of the
# moment its window appears. It also checks that every shared library the program loads
# (the toolkit's X11 plug-in included) belongs to a package that the package's declared
# dependencies pull in, which is what a clean Debian 12 installs. Removes the package again
# unless --keep is given.
# Usage: scripts/check-deb.sh [--keep] [build folder] [screenshot.png]   (after make build)
set -eu
keep=no
if [ "${1:-}" = "--keep" ]; then keep=yes; shift; fi
build=$(cd "${1:-build}" && pwd)
shot=${2:-$build/varnel-deb-first-frame.png}
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
for tool in dpkg-shlibdeps Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool (dpkg-dev, xvfb, xdotool)"; exit 2; }
done
fail() { echo "FAIL: $*"; exit 1; }

cmake --build "$build" -j2 --target VARNEL app map_snapshot >/dev/null
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/varnel_*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends --reinstall "$deb" >/dev/null
[ -x /usr/bin/varnel ] || fail "/usr/bin/varnel missing after installing"

# Every library the installed program loads comes from the dependency closure.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g')
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
          --no-replaces --no-enhances $depends | grep -v '^ ' | sed 's/:.*//' | sort -u)
plugins=$(dpkg -S 'platforms/libqxcb.so' | head -n 1 | cut -d' ' -f2)
[ -f "$plugins" ] || fail "the toolkit's X11 plug-in is not installed"
missing=""
for file in /usr/lib/varnel/VARNEL /usr/lib/varnel/data/libapp.so /usr/lib/varnel/data/libvarnel_network.so $plugins; do
  for lib in $(ldd "$file" | awk '/=>/ { print $3 }'); do
    real=$(readlink -f "$lib")
    owner=$(dpkg -S "$real" 2>/dev/null || dpkg -S "$lib" 2>/dev/null || dpkg -S "/usr$real" 2>/dev/null || true)
    pkg=$(echo "$owner" | head -n 1 | cut -d: -f1)
    [ -n "$pkg" ] || { missing="$missing $lib(no package)"; continue; }
    echo "$closure" | grep -qx "$pkg" || missing="$missing $pkg($lib)"
  done
done
[ -z "$missing" ] || fail "libraries outside the declared dependencies:$missing"
# libcrypto is opened by name when encryption is first used: its package must be declared.
crypto_pkg=$(dpkg -S "$(readlink -f /usr/lib/x86_64-linux-gnu/libcrypto.so.3 2>/dev/null || echo /usr/lib/libcrypto.so.3)" 2>/dev/null | head -n 1 | cut -d: -f1)
[ -n "$crypto_pkg" ] && echo "$closure" | grep -qx "$crypto_pkg" || fail "libcrypto's package ($crypto_pkg) is not among the dependencies"
echo "all libraries of VARNEL, libapp.so, the network library and the X11 plug-in come from the dependency closure"

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
  if [ "$keep" = no ]; then $sudo apt-get -o DPkg::Lock::Timeout=300 remove -y -qq varnel >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

snap="$build/bin/map_snapshot"
"$snap" "$work/first.ppm" > "$work/mapped" &
watcher=$!
for _ in $(seq 100); do grep -q READY "$work/mapped" 2>/dev/null && break; sleep 0.05; done
/usr/bin/varnel > "$work/app.log" 2>&1 &
app=$!
wait "$watcher" || fail "no window appeared: $(cat "$work/app.log")"
window=$(tail -n 1 "$work/mapped")
xdotool getwindowname "$window" | grep -qx VARNEL || fail "window title: $(xdotool getwindowname "$window")"
xdotool getwindowgeometry "$window"
if command -v convert >/dev/null 2>&1; then convert "$work/first.ppm" "$shot"; else cp "$work/first.ppm" "${shot%.png}.ppm"; fi
echo "first frame saved to $shot"
"$snap" --close "$window"
rc=0
wait "$app" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after closing"
echo "the installed package starts, shows one VARNEL window and exits 0 when it is closed"
