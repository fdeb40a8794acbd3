#!/bin/sh
# Writes real corner coordinates into the header of a mesh map file made by
# gridconv, whose header holds placeholders there: columns 29..56 hold corner
# 1's latitude and longitude and corner 2's, each as DDDMMSS.
#   tools/set_corners.sh FILE 28DIGITS
set -eu
[ $# -eq 2 ] || { echo "usage: $0 FILE 28DIGITS" >&2; exit 2; }
case "$2" in
  *[!0-9]*) echo "$0: corners must be digits" >&2; exit 2 ;;
esac
[ ${#2} -eq 28 ] || { echo "$0: corners must be 28 digits" >&2; exit 2; }
[ "$(wc -c < "$1")" -ge 1009 ] || { echo "$0: $1 is not a mesh map file" >&2; exit 1; }
printf '%s' "$2" | dd of="$1" bs=1 seek=29 conv=notrunc status=none
