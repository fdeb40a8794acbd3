// The band pass: the loaded heights become height bands 1..254 (0 no data),
// packed in place into GridSize x GridSize TerrainCell words, and the two
// tables through which the rest of the viewer sees a band. Its two loops are
// vector paths for every target (Highway, viewer/vector_targets.h) beside
// their plain references.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/terrain/height_bands.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <string>

#include "common/arith.h"
#include "viewer/pc/pc.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/terrain/row_marks.h"
#include "viewer/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if VECTOR_TARGET_IS_PLAIN
void HeightLimitsLanes(const uint16_t* grid, int32_t n, uint16_t& highest, uint16_t& lowestLess1) {
    HeightLimitsPlain(grid, n, highest, lowestLess1);
}
void RowBandsLanes(const uint16_t* row, int32_t n, uint16_t lowest, uint32_t reciprocal,
                   uint16_t* out) {
    RowBandsPlain(row, n, lowest, reciprocal, out);
}
#else
// A vector of cells of each row at a time; the lanes past the row's end count
// as cells without data, which change neither limit.
void HeightLimitsLanes(const uint16_t* grid, int32_t n, uint16_t& highest, uint16_t& lowestLess1) {
    const hn::ScalableTag<uint16_t> d;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const auto one = hn::Set(d, 1);
    auto high = hn::Zero(d);
    auto lowLess1 = hn::Set(d, 32766);
    for (int32_t r = 0; r < n; ++r) {
        const uint16_t* row = grid + r * LoadingStride;
        for (int32_t c = 0; c < n; c += lanes) {
            const auto w = hn::IfThenElseZero(hn::FirstN(d, static_cast<size_t>(n - c)),
                                              hn::LoadU(d, row + c));
            high = hn::Max(high, w);
            lowLess1 = hn::Min(lowLess1, hn::Sub(w, one));
        }
    }
    highest = hn::GetLane(hn::MaxOfLanes(d, high));
    lowestLess1 = hn::GetLane(hn::MinOfLanes(d, lowLess1));
}

// The quotients of the 32-bit lanes' products with the reciprocal, shifted
// right by 40: the even lanes' and the odd lanes' 64-bit products apart.
template <class D> hn::VFromD<D> ShiftedProducts(D d, hn::VFromD<D> a, hn::VFromD<D> reciprocal) {
    const hn::Repartition<uint64_t, D> d64;
    const auto even = hn::ShiftRight<40>(hn::MulEven(a, reciprocal));
    const auto odd = hn::ShiftRight<40>(
        hn::MulEven(hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, a))), reciprocal));
    return hn::BitCast(d, hn::Or(even, hn::ShiftLeft<32>(odd)));
}

// The bands of a row in 32-bit lanes, all of them before any is written (the
// output may overlap the row), then merged into the output's low bytes a
// vector at a time and the last few one at a time.
void RowBandsLanes(const uint16_t* row, int32_t n, uint16_t lowest, uint32_t reciprocal,
                   uint16_t* out) {
    const hn::ScalableTag<uint32_t> d32;
    const hn::Rebind<uint16_t, decltype(d32)> d16;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d32));
    const auto low = hn::Set(d32, lowest);
    const auto times = hn::Set(d32, 254);
    const auto r = hn::Set(d32, reciprocal);
    const auto one = hn::Set(d32, 1);
    const auto word = hn::Set(d32, 0xFFFF);
    uint16_t bands[LoadingStride];
    for (int32_t c = 0; c < n; c += lanes) {
        const auto w = hn::PromoteTo(d32, hn::LoadU(d16, row + c));
        const auto above = hn::And(hn::Sub(w, low), word);
        const auto quotient = ShiftedProducts(d32, hn::Mul(above, times), r);
        const auto band = hn::IfThenZeroElse(hn::Eq(w, hn::Zero(d32)), hn::Add(quotient, one));
        hn::StoreU(hn::DemoteTo(d16, hn::BitCast(hn::RebindToSigned<decltype(d32)>(), band)), d16,
                   bands + c);
    }
    const hn::ScalableTag<uint16_t> dw;
    const int32_t words = static_cast<int32_t>(hn::Lanes(dw));
    const auto high = hn::Set(dw, 0xFF00);
    int32_t c = 0;
    for (; c + words <= n; c += words) {
        hn::StoreU(hn::Or(hn::And(hn::LoadU(dw, out + c), high), hn::LoadU(dw, bands + c)), dw,
                   out + c);
    }
    for (; c < n; ++c) {
        out[c] = static_cast<uint16_t>((out[c] & 0xFF00u) | bands[c]);
    }
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(HeightLimitsLanes);
HWY_EXPORT(RowBandsLanes);
} // namespace vector_paths

// Largest and smallest nonzero height, unsigned; the smallest starts at
// 32,767, so a map whose heights all lie above it is scaled from there.
// Without a branch: a 0 does not raise the largest, and the smallest is taken
// less 1, where a 0 wraps round to 65,535.
void HeightLimitsPlain(const uint16_t* grid, int32_t n, uint16_t& highest, uint16_t& lowestLess1) {
    uint16_t high = 0;
    uint16_t lowLess1 = 32766;
    for (int32_t r = 0; r < n; ++r) {
        const uint16_t* row = grid + r * LoadingStride;
        for (int32_t c = 0; c < n; ++c) {
            const uint16_t w = row[c];
            const uint16_t less1 = WrapU16(w - 1);
            high = w > high ? w : high;
            lowLess1 = less1 < lowLess1 ? less1 : lowLess1;
        }
    }
    highest = high;
    lowestLess1 = lowLess1;
}

// The bands of one row of n heights (see NormaliseHeights) into the low bytes
// of out, worked out for the whole row first: out may overlap the row.
void RowBandsPlain(const uint16_t* row, int32_t n, uint16_t lowest, uint32_t reciprocal,
                   uint16_t* out) {
    uint16_t bands[LoadingStride];
    for (int32_t c = 0; c < n; ++c) {
        const uint16_t w = row[c];
        const uint32_t above = WrapU16(w - lowest);
        const uint64_t quotient = (uint64_t{above * 254u} * reciprocal) >> 40;
        bands[c] = w != 0 ? static_cast<uint16_t>(quotient + 1u) : uint16_t{0};
    }
    for (int32_t c = 0; c < n; ++c) {
        out[c] = static_cast<uint16_t>((out[c] & 0xFF00u) | bands[c]);
    }
}

void NormaliseHeights() {
    using namespace vector_paths; // the vector paths of the target chosen
    const int32_t n = Terrain.GridSize;

    // One dot for every ten rows, printed at once, then back to the line
    // start for the marks of the rows done.
    DosPrintf(" \n\n");
    const std::string dots(n > 0 ? (n + 9) / 10 : 0, '.');
    ConsolePrintf("%s\r", dots.c_str());

    uint16_t highest = 0;
    uint16_t lowestLess1 = 0;
    HWY_DYNAMIC_DISPATCH(HeightLimitsLanes)(Terrain.HeightGrid, n, highest, lowestLess1);
    const uint16_t lowest = WrapU16(lowestLess1 + 1);
    // 16-bit on purpose: a map without data gives 0 - 32,767 + 1 = 32,770.
    Terrain.HeightRange = WrapU16(highest - lowest + 1);
    if (Terrain.HeightRange < 1000) {
        Terrain.HeightRange = 1000;
    }

    // In place: the output position r * N + c never passes the loading
    // position r * 320 + c, so every cell is read before it is overwritten;
    // a row's bands are worked out first, then stored. The high byte at the
    // output position is left as it is.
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
    RowMarks marks;
    for (int32_t r = 0; r < n; ++r) {
        const uint16_t* row = Terrain.HeightGrid + r * LoadingStride;
        HWY_DYNAMIC_DISPATCH(RowBandsLanes)(row, n, lowest, reciprocal32, out);
        out += n;
        MarkRowDone(marks, r);
    }
    PrintRowMarks(marks);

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

#endif // HWY_ONCE
