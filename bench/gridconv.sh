#!/usr/bin/env bash
# Times gridconv against gdal_translate on one 4000 x 4000 PMB file:
# T-mode (every height written), the SEM conversion with /Z0 (the whole input
# read, 320 x 320 written) and the summary, each against
# `gdal_translate -of AAIGrid` of the same heights (through a VRT that reads
# the PMB file's words as a raw Int16 raster). The runs alternate between the
# commands, RUNS times (default 7); the script prints each command's median and
# the ratios of the medians.
#   bench/gridconv.sh [BUILD_DIR]   (default build-bench, a Release build)
#   BEFORE=OTHER_GRIDCONV bench/gridconv.sh   also times another gridconv binary
set -euo pipefail
command -v gdal_translate >/dev/null ||
    { echo "bench/gridconv.sh: needs gdal_translate (Debian package gdal-bin)" >&2; exit 1; }
build=${1:-build-bench}
runs=${RUNS:-7}
gridconv=$(realpath "$build/gridconv")
before=${BEFORE:+$(realpath "$BEFORE")}
work="$build/bench-gridconv"
mkdir -p "$work"
cd "$work"

# The input: 4000 x 4000 heights of a smooth made-up terrain between 0 and
# about 4000 m, with a few cells of no data (-1). Made once and kept.
if [ ! -f big.pmb ]; then
    python3 - <<'PY'
import array, math, struct
w = h = 4000
header = bytearray(90)
header[81:83] = struct.pack("<H", w)
header[84:86] = struct.pack("<H", h)
header[87:90] = bytes((50, 0, 0))
with open("big.pmb.tmp", "wb") as f:
    f.write(header)
    wave = [int(900 * math.sin(c / 97.0) + 600 * math.cos(c / 31.0)) for c in range(w)]
    for r in range(h):
        base = 2000 + int(700 * math.sin(r / 53.0))
        row = array.array("h", (max(0, base + wave[(c + 3 * r) % w]) for c in range(w)))
        if r % 401 == 7:
            row[r % w] = -1
        f.write(row.tobytes())
PY
    mv big.pmb.tmp big.pmb
fi
cat > big.vrt <<'XML'
<VRTDataset rasterXSize="4000" rasterYSize="4000">
  <VRTRasterBand dataType="Int16" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="1">big.pmb</SourceFilename>
    <ImageOffset>90</ImageOffset>
    <PixelOffset>2</PixelOffset>
    <LineOffset>8000</LineOffset>
    <ByteOrder>LSB</ByteOrder>
  </VRTRasterBand>
</VRTDataset>
XML

# name|command, timed alternately.
commands=(
    "gdal|gdal_translate -q -of AAIGrid big.vrt big.asc"
    "tmode|$gridconv big.pmb big.tem /T"
    "sem-z0|$gridconv big.pmb big.sem /Z0"
    "summary|$gridconv big.pmb"
)
if [ -n "$before" ]; then
    commands+=(
        "before-tmode|$before big.pmb big.tem /T"
        "before-sem-z0|$before big.pmb big.sem /Z0"
        "before-summary|$before big.pmb"
    )
fi

declare -A times
for _ in $(seq "$runs"); do
    for entry in "${commands[@]}"; do
        name=${entry%%|*}
        start=$(date +%s%N)
        ${entry#*|} >/dev/null 2>&1
        end=$(date +%s%N)
        times[$name]+="$(((end - start) / 1000)) "
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
gdal=$(echo "${times[gdal]}" | median)
for entry in "${commands[@]}"; do
    name=${entry%%|*}
    us=$(echo "${times[$name]}" | median)
    awk -v n="$name" -v us="$us" -v g="$gdal" \
        'BEGIN { printf "%-15s median %8.3f s   %.3f x gdal_translate\n", n, us / 1e6, us / g }'
done
rm -f big.asc big.prj big.asc.aux.xml big.tem big.sem
