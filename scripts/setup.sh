#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (run as root,
# or with sudo available). Safe to run again: packages already there are kept.
set -euo pipefail

# The Debian packages, one a line, in scripts/packages.txt.
mapfile -t packages < "$(dirname "$0")/packages.txt"

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
