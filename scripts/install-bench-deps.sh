#!/usr/bin/env bash
# Installs the Debian packages `make bench-startup` needs besides those of install-deps.sh: a
# virtual X server, the X Damage headers for the watcher, a session bus and the desktop portal
# with its toolkit back end (started by the bus on demand, as on a desktop).
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  gcc python3 xvfb libx11-dev libxdamage-dev libxfixes-dev
  dbus-daemon dbus-bin dbus-session-bus-common
  xdg-desktop-portal xdg-desktop-portal-gtk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
