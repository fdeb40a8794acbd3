#!/usr/bin/env bash
# Configures and builds a preset of CMakePresets.json (default: debug, into
# build/), with any further arguments passed to cmake's configure step:
#
#   scripts/build.sh release        # build-release/
#   scripts/build.sh bench          # build-bench/
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
build_preset "${1:-debug}" "${@:2}"
