#!/bin/sh
# Builds the varnel-server Debian package with cpack, checks what it holds, installs it with
# apt-get as an administrator would, checks the system user, its folder and the settings file,
# runs the installed program as that user (a notebook added, a page written and read back over
# HTTP on 127.0.0.1), and removes the package again. A machine that already has the package,
# the user "varnel" or /var/lib/varnel-server is left alone: the check refuses to run there.
# Usage: scripts/check-server-deb.sh [build folder]   (after make build)
set -eu
build=$(cd "${1:-build}" && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb curl; do command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool"; exit 2; }; done
if dpkg -s varnel-server >/dev/null 2>&1 || getent passwd varnel >/dev/null || [ -e /var/lib/varnel-server ]; then
  echo "varnel-server, the user varnel or /var/lib/varnel-server is already here: not touching it"; exit 2
fi

cmake --build "$build" -j2 --target varnel-server >/dev/null
rm -f "$build"/varnel-server_*.deb
(cd "$build" && cpack -G DEB -D CPACK_COMPONENTS_ALL=server >/dev/null)
deb=$(ls "$build"/varnel-server_*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q adduser || fail "adduser is not a dependency"
dpkg-deb -f "$deb" Depends | grep -q libpq5 || fail "the libraries are not dependencies"
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/varnel-server ./usr/lib/systemd/system/varnel-server.service ./etc/varnel-server.conf; do
  echo "$contents" | grep -q " $file\$" || fail "$file is not in the package"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/varnel-server.conf || fail "/etc/varnel-server.conf is not a conffile"
work=$(mktemp -d)
server=""
cleanup() {
  # The server ends when its standard input closes.
  if [ -n "$server" ]; then exec 3>&-; wait "$server" || true; fi
  rm -rf "$work"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=300 purge -y -qq varnel-server >/dev/null 2>&1 || true
  # The package keeps its user and data on purge; this check made them, so it removes them.
  $sudo rm -rf /var/lib/varnel-server
  getent passwd varnel >/dev/null && $sudo deluser --quiet --system varnel >/dev/null 2>&1 || true
  getent group varnel >/dev/null && $sudo delgroup --quiet --system varnel >/dev/null 2>&1 || true
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "$deb" >/dev/null
getent passwd varnel >/dev/null || fail "no user varnel"
[ "$(stat -c '%U %a' /var/lib/varnel-server)" = "varnel 700" ] || fail "/var/lib/varnel-server is $(stat -c '%U %a' /var/lib/varnel-server)"
[ "$(stat -c '%U %G %a' /etc/varnel-server.conf)" = "root varnel 640" ] || fail "/etc/varnel-server.conf is $(stat -c '%U %G %a' /etc/varnel-server.conf)"
if command -v systemd-analyze >/dev/null; then
  notes=$(systemd-analyze verify /usr/lib/systemd/system/varnel-server.service 2>&1 | grep -v -e 'sysinit.target' -e '^$' || true)
  [ -z "$notes" ] || fail "systemd-analyze verify: $notes"
fi
echo "installed: user varnel, /var/lib/varnel-server (varnel, 700), /etc/varnel-server.conf (root:varnel, 640)"

# The installed program as the service runs it: its user, its settings, its folder.
as_varnel() { $sudo runuser -u varnel -- "$@"; }
key=$(cd /var/lib/varnel-server && as_varnel /usr/bin/varnel-server --config /etc/varnel-server.conf notebook add check_journal 2>/dev/null)
[ -n "$key" ] || fail "notebook add printed no key"
mkfifo "$work/in"
chmod 755 "$work"
(cd /var/lib/varnel-server && as_varnel /usr/bin/varnel-server --config /etc/varnel-server.conf \
  --port 0 --watch-stdin < "$work/in" > "$work/out" 2> "$work/err") &
server=$!
exec 3> "$work/in"
port=""
for _ in $(seq 100); do
  port=$(awk '/LISTENING/ {print $2}' "$work/out" 2>/dev/null)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || fail "the installed server did not start: $(cat "$work/err")"
page='{"date":"2024-05-03","notes":"enc:v1:AAAA","todos":[],"timelineEntries":[]}'
headers="-H X-DB-Name:check_journal -H X-API-Key:$key -H Content-Type:application/json"
# shellcheck disable=SC2086
[ "$(curl -s -o /dev/null -w '%{http_code}' -X PUT $headers --data "$page" "http://127.0.0.1:$port/api/days/2024-05-03")" = 200 ] \
  || fail "PUT to the installed server failed"
# shellcheck disable=SC2086
[ "$(curl -s $headers "http://127.0.0.1:$port/api/days/2024-05-03")" = "$page" ] || fail "the page did not read back"
[ "$(stat -c '%U %a' /var/lib/varnel-server/pages.db)" = "varnel 600" ] || fail "pages.db is $(stat -c '%U %a' /var/lib/varnel-server/pages.db)"
echo "the installed server, run as varnel with /etc/varnel-server.conf, stored and served a page in /var/lib/varnel-server/pages.db"
echo "OK"
