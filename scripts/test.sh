#!/usr/bin/env bash
# Sets up the machine (the build packages and the test tools of
# scripts/packages-test.txt), builds the project twice (the presets debug,
# the plain build, and sanitizers: AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test of both
# (the cross-checks against the independent models in the plain build only).
# What the builds and the tests print goes into logs in their folders; the
# script ends with one line for each build (the plain build, the sanitizers,
# the cross-checks of the plain build) and one for all of them, and fails
# when a test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
install_packages scripts/packages-build.txt scripts/packages-test.txt
jobs=$(cores)

# Runs the tests of a build folder (with ctest's further arguments) into
# FOLDER/tests.log and FOLDER/tests.xml; false when a test failed.
run_tests() {
    local dir=$1
    shift
    # The plain build's tests run with a virtual display, so that the window
    # back end is tested too; without xvfb-run those tests are skipped.
    local display=()
    if [ "$dir" = build ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        display=(xvfb-run -a -s "-screen 0 1280x1024x24")
    fi
    "${display[@]}" ctest --test-dir "$dir" --output-on-failure -j"$jobs" \
        --output-junit "$PWD/$dir/tests.xml" "$@" >"$dir/tests.log" 2>&1 </dev/null
}

# The tests of ctest's JUnit file, one line each: STATUS (run, fail, notrun,
# disabled), a tab, NAME.
results() {
    grep -o '<testcase name="[^"]*"[^>]*status="[^"]*"' "$1" |
        sed -E 's/^<testcase name="([^"]*)".* status="([^"]*)"$/\2\t\1/'
}

# One summary line from the lines of results: "LABEL: N tests passed", or
# how many of them failed and which; disabled tests do not count.
summary() {
    awk -F '\t' -v label="$1" '
        NF == 0 || $1 == "disabled" { next }
        { total++ }
        $1 != "run" { failed++; names = names (failed > 1 ? ", " : "") $2 }
        END {
            if (failed == 0) printf "%-14s %d tests passed\n", label ":", total
            else printf "%-14s %d of %d tests FAILED: %s\n", label ":", failed, total, names
        }'
}

failed=0
echo "Building and testing the plain build (logs: build/build.log, build/tests.log)"
mkdir -p build
: >build/build.log
quietly build/build.log build_preset debug
run_tests build || failed=1

echo "Building and testing with the sanitizers (logs: build-asan/build.log, build-asan/tests.log)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-asan
: >build-asan/build.log
quietly build-asan/build.log build_preset sanitizers
# The cross-checks (label "crosscheck") ran in the plain build above; under
# the sanitizers they would only take longer.
run_tests build-asan -LE crosscheck || failed=1

# What failed, from the logs, above the summary.
for dir in build build-asan; do
    if grep -q '^The following tests FAILED:' "$dir/tests.log"; then
        echo "Failed in $dir (their output is in $dir/tests.log):"
        sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$dir/tests.log" |
            sed -e '1d' -e '$d'
    fi
done

# The summary: the plain build without its cross-checks, the sanitizers, the
# cross-checks, all.
crosschecks=$(ctest --test-dir build -N -L crosscheck | sed -n 's/^ *Test *#[0-9]*: //p')
plain=$(results build/tests.xml)
asan=$(results build-asan/tests.xml)
# The lines of the plain build whose test is (1) or is not (0) a cross-check.
crosscheck_lines() {
    awk -F '\t' -v want="$1" 'NR == FNR { cross[$0] = 1; next } (($2 in cross) ? 1 : 0) == want' \
        <(printf '%s\n' "$crosschecks") <(printf '%s\n' "$plain")
}
crosscheck_lines 0 | summary "plain build"
printf '%s\n' "$asan" | summary sanitizers
crosscheck_lines 1 | summary cross-checks
printf '%s\n%s\n' "$plain" "$asan" | awk -F '\t' '
    NF == 0 || $1 == "disabled" { next }
    { total++ }
    $1 != "run" { failed++ }
    END {
        if (failed == 0) printf "all %d tests passed\n", total
        else printf "FAILED: %d of %d tests\n", failed, total
    }'
exit "$failed"
