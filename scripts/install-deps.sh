#!/usr/bin/env bash
# Installs the Debian packages VARNEL needs to build, test and benchmark, or the packages
# named as arguments (for the optional tools' own lists).
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  g++ cmake make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev qt6-translations-l10n
  libsqlite3-dev libssl-dev nlohmann-json3-dev libbenchmark-dev
  libcpp-httplib-dev fonts-noto-cjk poppler-utils
  libxcb1-dev libxcb-shm0-dev xvfb xdotool dbus-daemon dbus-session-bus-common
  libpq-dev postgresql openssl
  tzdata
  qtkeychain-qt6-dev gnome-keyring dbus-bin
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  python3-icalendar python3-markdown-it
)
if [ $# -gt 0 ]; then packages=("$@"); fi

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
