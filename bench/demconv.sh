#!/usr/bin/env bash
# Times demconv on one full SRTM 1" tile (3601 x 3601 points, made up here)
# imported to 320 x 320 cells with the default average resampling, on one
# core: the median of RUNS whole runs (default 9), in seconds; and gdalwarp
# making the same warp (the same window, cells and resampling, Float64, no
# data initialised) into a GeoTIFF, for comparison.
#   bench/demconv.sh [BUILD_DIR]   (default build-bench, a Release build)
set -euo pipefail
build=${1:-build-bench}
runs=${RUNS:-9}
demconv="$build/demconv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Big-endian heights: ridges and valleys, and a void of 100 x 100 points.
python3 - "$work/N36W085.hgt" <<'PY'
import array, math, sys
n = 3601
row = array.array("h")
out = open(sys.argv[1], "wb")
for r in range(n):
    row = array.array("h", (int(800 + 300 * math.sin(r / 97.0) * math.cos(c / 131.0))
                            for c in range(n)))
    if 1000 <= r < 1100:
        row[2000:2100] = array.array("h", [-32768] * 100)
    row.byteswap()
    out.write(row.tobytes())
PY
one_core=()
if command -v taskset >/dev/null 2>&1; then
    one_core=(taskset -c 0)
fi
# The median of RUNS runs of a command, in nanoseconds.
median_of_runs() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "${one_core[@]}" "$@"
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
seconds() {
    printf '%d.%03d s' $(($1 / 1000000000)) $((($1 / 1000000) % 1000))
}
# A window of the tile whose ground ratio the viewer keeps, for both programs.
bounds=(-84.9 36.1 -84.1 36.74)
demconv_ns=$(median_of_runs "$demconv" "$work/N36W085.hgt" "$work/out.sem" --quiet \
    --bounds "$(IFS=,; echo "${bounds[*]}")")
printf 'demconv, 3601 x 3601 SRTM tile to 320 x 320 cells: median of %d runs %s\n' \
    "$runs" "$(seconds "$demconv_ns")"
if command -v gdalwarp >/dev/null 2>&1; then
    gdalwarp_ns=$(median_of_runs gdalwarp -q -overwrite -t_srs EPSG:4326 -te "${bounds[@]}" \
        -ts 320 320 -r average -ot Float64 -dstnodata nan -wo INIT_DEST=NO_DATA \
        "$work/N36W085.hgt" "$work/out.tif")
    printf 'gdalwarp, the same warp into a GeoTIFF:          median of %d runs %s (demconv %d%% of it)\n' \
        "$runs" "$(seconds "$gdalwarp_ns")" $((demconv_ns * 100 / gdalwarp_ns))
fi
