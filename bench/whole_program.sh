#!/usr/bin/env bash
# Times whole runs of the viewer on the sample terrain, headless and unpaced:
# point mode and surface mode, FRAMES frames each (default 600), best of
# RUNS runs (default 5), and prints frames per second.
#   bench/whole_program.sh [BUILD_DIR]   (default build-bench, a Release build)
set -euo pipefail
build=${1:-build-bench}
frames=${FRAMES:-600}
runs=${RUNS:-5}
terrview="$build/terrview"
map="$build/data/jacksboro.sem"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf 'tap Space\nframes %d\n' "$((frames - 1))" > "$script"

best() {
    local best_ns=0
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$terrview" "$map" /b --headless --fps 0 "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        local ns=$((end - start))
        if [ "$best_ns" -eq 0 ] || [ "$ns" -lt "$best_ns" ]; then
            best_ns=$ns
        fi
    done
    echo "$best_ns"
}

for mode in points surface; do
    if [ "$mode" = points ]; then
        ns=$(best --frames "$frames")
    else
        ns=$(best --script "$script")
    fi
    awk -v f="$frames" -v ns="$ns" -v m="$mode" \
        'BEGIN { printf "%-8s %d frames in %.3f s: %.0f frames/s (start-up included)\n", m, f, ns / 1e9, f / (ns / 1e9) }'
done
