#!/usr/bin/env bash
# Installs the Debian packages `make bench-startup` needs besides those of install-deps.sh: a
# virtual X server, the X Damage headers for the watcher, a session bus and the desktop portal
# with its toolkit back end (started by the bus on demand, as on a desktop).
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" \
  gcc python3 xvfb libx11-dev libxdamage-dev libxfixes-dev \
  dbus-daemon dbus-bin dbus-session-bus-common \
  xdg-desktop-portal xdg-desktop-portal-gtk
