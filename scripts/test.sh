#!/usr/bin/env bash
# Sets up the machine, builds the project twice (plain and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test of both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTERRVIEW_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j"$jobs"
