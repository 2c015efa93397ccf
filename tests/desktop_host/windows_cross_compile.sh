#!/bin/sh
# Compiles and links the desktop host with its Windows platform layer using the MinGW-w64
# cross compiler, so that the Windows code keeps building. Skipped (exit 77) without one.
# Usage: windows_cross_compile.sh <source folder of the host> <output folder> <icon file>
set -eu
src="$1"
out="$2"
icon="$3"
cxx=""
for c in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$c" >/dev/null 2>&1; then cxx="$c"; break; fi
done
if [ -z "$cxx" ]; then
  echo "SKIP: no MinGW-w64 cross compiler (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi
mkdir -p "$out"
objects=""
for f in host_main entry_arguments host_project host_startup startup_trace title_bar_theme window_geometry win32_platform; do
  "$cxx" -std=c++20 -Wall -Wextra -Werror -municode -I "$src/.." -c "$src/$f.cpp" -o "$out/$f.o"
  objects="$objects $out/$f.o"
done
# The icon resource, as the Windows build compiles it.
windres=$(command -v x86_64-w64-mingw32-windres || true)
if [ -n "$windres" ]; then
  sed "s|@VARNEL_ICON@|$icon|" "$src/varnel.rc.in" > "$out/varnel.rc"
  "$windres" "$out/varnel.rc" -O coff -o "$out/varnel_rc.o"
  objects="$objects $out/varnel_rc.o"
fi
# shellcheck disable=SC2086
"$cxx" -municode -mwindows -static $objects -o "$out/VARNEL.exe" -lcomctl32 -ldwmapi -lole32 -lshell32
echo "built $out/VARNEL.exe"
