#!/bin/sh
# Makes docs/imported-dem.png, the README's picture of an imported elevation
# model: the Jacksboro grid (the raw heights inside data/jacksboro.pmb, 403 x
# 344 points of 3", described to GDAL by a VRT with its real georeferencing),
# imported by terrview --dem through demconv and shown in surface mode.
#   tools/imported_dem_picture.sh [BUILD_FOLDER]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/jacksboro.vrt" <<VRT
<VRTDataset rasterXSize="403" rasterYSize="344">
  <SRS>EPSG:4326</SRS>
  <GeoTransform>-84.41375, 0.000833333333333333, 0, 36.7329166666667, 0, -0.000833333333333333</GeoTransform>
  <VRTRasterBand dataType="Int16" band="1" subClass="VRTRawRasterBand">
    <SourceFilename>$(pwd)/data/jacksboro.pmb</SourceFilename>
    <ImageOffset>90</ImageOffset>
    <PixelOffset>2</PixelOffset>
    <LineOffset>806</LineOffset>
    <ByteOrder>LSB</ByteOrder>
  </VRTRasterBand>
</VRTDataset>
VRT
cat > "$work/picture.txt" <<SCRIPT
# a little forward and up, turned to the left, in surface mode
press Up
frames 25
release Up
press J
frames 6
release J
tap Space
frames 2
screenshot $(pwd)/docs/imported-dem.png
SCRIPT
env -u DISPLAY "$build/terrview" --dem "$work/jacksboro.vrt" /b --headless --script "$work/picture.txt" >/dev/null
echo "docs/imported-dem.png"
