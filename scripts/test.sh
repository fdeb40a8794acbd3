#!/usr/bin/env bash
# Sets up the machine (the build packages and the test tools of
# scripts/packages-test.txt), builds the project twice (plain and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test of both
# (the cross-checks against the independent models in the plain build only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh scripts/packages-build.txt scripts/packages-test.txt
jobs=$(nproc 2>/dev/null || echo 2)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The plain build's tests run with a virtual display, so that the window back
# end is tested too; without xvfb-run those tests are skipped.
if command -v xvfb-run >/dev/null 2>&1 && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs"
else
    ctest --test-dir build --output-on-failure -j"$jobs"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTERRVIEW_SANITIZE=ON
# The cross-checks (label "crosscheck") ran in the plain build above; under
# the sanitizers they would only take longer.
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE crosscheck
