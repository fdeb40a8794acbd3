#!/usr/bin/env bash
# Installs what building and running the programs need on a Debian machine
# (the packages in scripts/packages-build.txt; run as root, or with sudo
# available). Safe to run again: packages already there are kept.
set -euo pipefail
here=$(dirname "$0")
"$here/install-packages.sh" "$here/packages-build.txt"
