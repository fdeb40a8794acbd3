/*
 * Checks a grid of raw samples handed over by the page, decodes it to heights in metres with NaN
 * for no data, and passes it to MeshMapOfHeights. Every refusal leaves text empty and a reason in
 * error; counts is written only once the checks have passed.
 */
#include "importer/core/page_import.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/mesh_map_format.h"

namespace {

// A little-endian sample of 4 or 8 bytes as a double.
double SampleAt(const uint8_t* bytes, int sampleBytes) {
    uint64_t word = 0;
    // Starts from the last, most significant byte, so the result depends on neither the host's
    // byte order nor alignment: 00 00 80 3F gives 0x3F800000, which is 1.0f.
    for (int i = sampleBytes - 1; i >= 0; --i) {
        word = word << 8 | bytes[i];
    }
    if (sampleBytes == 8) {
        double value = 0.0;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    const uint32_t narrow = static_cast<uint32_t>(word);
    float value = 0.0f;
    std::memcpy(&value, &narrow, sizeof value);
    return value;
}

} // namespace

bool GridCellsFit(int cells, std::string& error) {
    if (cells < MinMapSize || cells > 320) {
        error = "the grid needs 80 to 320 cells a side";
        return false;
    }
    return true;
}

bool MeshMapOfWarpedGrid(const WarpedGrid& grid, std::string& text, MeshMapCounts& counts,
                         std::string& error) {
    text.clear();
    if (!GridCellsFit(grid.cells, error)) {
        return false;
    }
    if (grid.sampleBytes != 4 && grid.sampleBytes != 8) {
        error = "the grid's samples must be Float32 or Float64";
        return false;
    }
    const size_t samples = static_cast<size_t>(grid.cells) * grid.cells;
    // The cell limit checked first keeps this small: 320 x 320 Float32 samples are 409600 bytes.
    if (grid.bytes == nullptr || grid.size != samples * grid.sampleBytes) {
        error = "the grid's bytes are not cells x cells samples";
        return false;
    }
    const GeoWindow& w = grid.window;
    // The negated comparisons also refuse NaN corners, for which every comparison is false.
    if (!(w.south < w.north) || !(w.west < w.east) || w.south < -90.0 || w.north > 90.0 ||
        w.west < -360.0 || w.east - w.west > 360.0) {
        error = "the window is not a box of degrees";
        return false;
    }
    std::vector<double> heights(samples);
    for (size_t i = 0; i < samples; ++i) {
        const double value = SampleAt(grid.bytes + i * grid.sampleBytes, grid.sampleBytes);
        // Compared as stored, before MetresOf applies the units, because noData is a value of the
        // band.
        const bool noData = std::isnan(value) || (grid.hasNoData && value == grid.noData);
        heights[i] =
            noData ? std::numeric_limits<double>::quiet_NaN() : MetresOf(value, grid.units);
    }
    return MeshMapOfHeights(grid.window, grid.cells, heights, text, counts, error);
}
