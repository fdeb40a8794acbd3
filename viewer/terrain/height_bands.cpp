// The band pass: the loaded heights become height bands 1..254 (0 no data),
// packed in place into GridSize x GridSize TerrainCell words, and the two
// tables through which the rest of the viewer sees a band.
#include "viewer/terrain/height_bands.h"

#include <string>

#include "common/arith.h"
#include "viewer/pc/pc.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_builds.h"

// The band pass's two loops are built for the vector units the processor has
// (VECTOR_LOOPS): the same results in every build.

namespace {

// Largest and smallest nonzero height, unsigned; the smallest starts at
// 32,767, so a map whose heights all lie above it is scaled from there.
// Without a branch, so that the compiler vectorises it: a 0 does not raise
// the largest, and the smallest is taken less 1, where a 0 wraps round to
// 65,535.
VECTOR_LOOPS void HeightLimits(int32_t n, uint16_t& highest, uint16_t& lowest) {
    uint16_t high = 0;
    uint16_t lowLess1 = 32766;
    for (int32_t r = 0; r < n; ++r) {
        const uint16_t* row = Terrain.HeightGrid + r * LoadingStride;
        for (int32_t c = 0; c < n; ++c) {
            const uint16_t w = row[c];
            const uint16_t less1 = WrapU16(w - 1);
            high = w > high ? w : high;
            lowLess1 = less1 < lowLess1 ? less1 : lowLess1;
        }
    }
    highest = high;
    lowest = WrapU16(lowLess1 + 1);
}

// The bands of one row of n heights (see NormaliseHeights).
VECTOR_LOOPS void RowBands(const uint16_t* row, int32_t n, uint16_t lowest, uint32_t reciprocal,
                           uint16_t* bands) {
    for (int32_t c = 0; c < n; ++c) {
        const uint16_t w = row[c];
        const uint32_t above = WrapU16(w - lowest);
        const uint64_t quotient = (uint64_t{above * 254u} * reciprocal) >> 40;
        bands[c] = w != 0 ? static_cast<uint16_t>(quotient + 1u) : uint16_t{0};
    }
}

} // namespace

void NormaliseHeights() {
    const int32_t n = Terrain.GridSize;

    // One dot for every ten rows, printed at once, then back to the line
    // start for the marks of the rows done.
    DosPrintf(" \n\n");
    const std::string dots(n > 0 ? (n + 9) / 10 : 0, '.');
    ConsolePrintf("%s\r", dots.c_str());

    uint16_t highest = 0;
    uint16_t lowest = 0;
    HeightLimits(n, highest, lowest);
    // 16-bit on purpose: a map without data gives 0 - 32,767 + 1 = 32,770.
    Terrain.HeightRange = WrapU16(highest - lowest + 1);
    if (Terrain.HeightRange < 1000) {
        Terrain.HeightRange = 1000;
    }

    // In place: the output position r * N + c never passes the loading
    // position r * 320 + c, so every cell is read before it is overwritten;
    // a row's bands are worked out into `bands` first, in a loop the compiler
    // vectorises. The high byte at the output position is left as it is.
    //
    // The band division by HeightRange (1000..65,535) is a multiplication by
    // its reciprocal rounded up to 40 fraction bits (below 2^31, as HeightRange
    // is at least 1000): for every dividend below 2^24 (at most 65,535 x 254)
    // the error of the reciprocal stays below one step of the quotient, so the
    // quotient is exactly the divided one.
    const uint64_t reciprocal =
        ((uint64_t{1} << 40) + Terrain.HeightRange - 1) / Terrain.HeightRange;
    const uint32_t reciprocal32 = static_cast<uint32_t>(reciprocal);
    uint16_t* out = Terrain.HeightGrid;
    for (int32_t r = 0; r < n; ++r) {
        const uint16_t* row = Terrain.HeightGrid + r * LoadingStride;
        uint16_t bands[LoadingStride];
        RowBands(row, n, lowest, reciprocal32, bands);
        for (int32_t c = 0; c < n; ++c) {
            out[c] = static_cast<uint16_t>((out[c] & 0xFF00u) | bands[c]);
        }
        out += n;
        if ((r + 1) % 10 == 0) {
            DosPrintf("o");
        }
    }

    BuildHeightScaleTable();
}

void BuildHeightScaleTable() {
    // A spacing below one metre would make the divisor 0: such maps are drawn
    // with the table of a 1 m spacing.
    int32_t m = TruncToInt32(Terrain.MeshSpacingNS);
    if (m < 1) {
        m = 1;
    }
    const int32_t d = TruncDiv(m * 256, 5);
    const int32_t k = Terrain.MeshSpacingNS > 400.0 ? 3 : 1;
    Terrain.HeightScaleTable[0] = 0;
    for (int32_t b = 1; b < 256; ++b) {
        int32_t height = TruncDiv(static_cast<int32_t>(Terrain.HeightRange) * (b - 1) * k, d);
        // The renderer reads the entries as signed 16-bit heights: a relief
        // too high for them is held at the highest one instead of wrapping
        // into negative heights.
        if (height > 32767) {
            height = 32767;
        }
        Terrain.HeightScaleTable[b] = Wrap16(height);
    }
}
