#!/usr/bin/env bash
# Builds the fuzz targets (the preset fuzz: clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer; the build's output in
# build-fuzz/build.log) into build-fuzz/ and runs each for SECONDS
# (default 60), JOBS targets at a time (default 1), on its corpus in the tree.
# The inputs it adds go into build-fuzz/corpus/NAME/, never into the tree.
# Fails on any finding: a crash, a sanitizer report, a leak, an input slower
# than 10 s or a process above 2 GB. Findings and logs are kept in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
install_packages scripts/packages-build.txt scripts/packages-test.txt
seconds=${1:-60}
jobs=${2:-1}
build=build-fuzz

mkdir -p "$build"
: >"$build/build.log"
quietly "$build/build.log" build_preset fuzz

findings=$build/findings
grown=$build/corpus
rm -rf "$findings" "$grown"
mkdir -p "$findings"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target's run: its log and any finding are kept under its name.
run_target() {
    local name=$1
    local dictionary=()
    [ -f "fuzz/$name.dict" ] && dictionary=(-dict="fuzz/$name.dict")
    mkdir -p "$grown/$name"
    if "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        "${dictionary[@]}" "$grown/$name" "fuzz/corpus/$name" >"$findings/$name.log" 2>&1; then
        echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$findings/$name.log" |
            grep -o '[0-9]*$') inputs in ${seconds} s, no finding"
    else
        echo "fuzz $name: FINDING (log: $findings/$name.log)" >&2
        tail -n 40 "$findings/$name.log" >&2
        # The input, so that a finding on another machine (CI's) can be
        # reproduced from its log: base64 -d >input, then NAME_fuzz input.
        for input in "$findings/$name"-*; do
            [ -f "$input" ] || continue
            if [ "$(stat -c %s "$input")" -le 65536 ]; then
                echo "fuzz $name: $(basename "$input") in base64:" >&2
                base64 "$input" >&2
            fi
        done
        return 1
    fi
}

targets=()
for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
done

failed=0
running=0
for name in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$name" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
