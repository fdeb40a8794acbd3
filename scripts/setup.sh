#!/usr/bin/env bash
# Installs what building and running the programs need on a Debian machine
# (the packages in scripts/packages-build.txt; run as root, or with sudo
# available). Safe to run again: packages already there are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
install_packages scripts/packages-build.txt
