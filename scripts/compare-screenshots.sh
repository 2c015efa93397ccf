#!/bin/sh
# Compares the pictures of `make screenshots` with a reference folder, picture by picture:
# byte for byte, and where the bytes differ, pixel for pixel (ImageMagick's `compare`, Debian
# package imagemagick). Exits 1 when a picture is missing on either side or any pixel differs.
# Usage: scripts/compare-screenshots.sh <reference folder> [<folder>, default docs/screenshots]
# For a reference of another revision: check it out in a second worktree, run
# `make screenshots` there (or build/bin/varnel-screenshots <folder>) and pass its folder.
set -eu
ref="${1:?usage: $0 <reference folder> [<folder>]}"
new="${2:-docs/screenshots}"
status=0
same=0
for r in "$ref"/*.png; do
  [ -e "$r" ] || { echo "no pictures in $ref"; exit 1; }
  name=$(basename "$r")
  n="$new/$name"
  if [ ! -e "$n" ]; then
    echo "missing: $name"; status=1; continue
  fi
  if cmp -s "$r" "$n"; then
    same=$((same + 1)); continue
  fi
  if command -v compare >/dev/null 2>&1; then
    # compare prints the number of differing pixels on stderr and exits 1 when any differ.
    pixels=$(compare -metric AE "$r" "$n" null: 2>&1 || true)
    if [ "$pixels" = "0" ]; then
      echo "same pixels, other bytes: $name"; same=$((same + 1)); continue
    fi
    echo "differs: $name ($pixels pixels)"
  else
    echo "differs: $name (bytes; install imagemagick to count pixels)"
  fi
  status=1
done
for n in "$new"/*.png; do
  [ -e "$n" ] || continue
  [ -e "$ref/$(basename "$n")" ] || { echo "not in the reference: $(basename "$n")"; status=1; }
done
echo "$same pictures identical"
exit $status
