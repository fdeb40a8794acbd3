// Light-direction shading of every terrain cell. The look-ups of a row's band
// entries and kept shades are vector paths for every target (Highway,
// viewer/vector_targets.h) beside their plain references.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/colour/shading.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/arith.h"
#include "third_party/libc_sin_cos/sin_cos.h"
#include "viewer/colour/palette.h"
#include "viewer/colour/shading.h"
#include "viewer/frame/shared_state.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_targets.h"

// What the plain code and the vector paths share, once (this file is read
// again for each target).
#ifndef VIEWER_COLOUR_SHADING_SHARED_
#define VIEWER_COLOUR_SHADING_SHARED_
namespace {

// The kept shades' slot words: the pair's hash (see ShadeOfStepsKept) picks
// the slot by its top KnownShadeBits; the slot keeps the rest as its tag,
// above it the shade's low byte, above that the pass number.
constexpr int32_t TagBits = 32 - KnownShadeBits;
constexpr uint32_t TagMask = (uint32_t{1} << TagBits) - 1;
constexpr int32_t PassShift = TagBits + 8;
constexpr uint32_t ShadeMask = uint32_t{0xFF} << TagBits;
constexpr uint32_t HashFactor = 2654435761u;

// The colour of a cell without data: the unshaded blue, colour 1.
constexpr uint8_t NoDataColor = 1;

void RowEntriesPlain(const uint16_t* __restrict cells, int32_t from, int32_t n,
                     uint32_t* __restrict entries);
void ShadeRowCellsPlain(uint16_t* __restrict cell, const uint32_t* __restrict entries,
                        const uint32_t* __restrict below, int32_t from, int32_t n,
                        uint8_t* __restrict missed);

} // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if VECTOR_TARGET_IS_PLAIN
int32_t RowEntriesLanes(const uint16_t* cells, int32_t n, uint32_t* entries) {
    RowEntriesPlain(cells, 0, n, entries);
    return n;
}
int32_t ShadeRowLanes(uint16_t* cell, const uint32_t* entries, const uint32_t* below, int32_t n,
                      uint8_t* missed) {
    ShadeRowCellsPlain(cell, entries, below, 0, n, missed);
    return n;
}
#else
// The band entries of a vector of cells at a time, gathered from the table;
// returns how many it did (whole vectors), the plain reference does the rest.
int32_t RowEntriesLanes(const uint16_t* cells, int32_t n, uint32_t* entries) {
    const hn::ScalableTag<uint32_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const auto band = hn::Set(d, 0xFF);
    int32_t c = 0;
    for (; c + lanes <= n; c += lanes) {
        const auto index =
            hn::BitCast(di, hn::And(hn::PromoteTo(d, hn::LoadU(d16, cells + c)), band));
        hn::StoreU(hn::GatherIndex(d, Shading.BandEntries, index), d, entries + c);
    }
    return c;
}

// ShadeRowCells a vector of cells at a time, the slots gathered by their
// numbers; returns how many cells it did (whole vectors, each reading the
// entry right of it), the plain reference does the rest.
int32_t ShadeRowLanes(uint16_t* cell, const uint32_t* entries, const uint32_t* below, int32_t n,
                      uint8_t* missed) {
    const hn::ScalableTag<uint32_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const auto pass = hn::Set(d, Shading.ShadePass << PassShift);
    const auto factor = hn::Set(d, HashFactor);
    const auto low16 = hn::Set(d, 0xFFFF);
    const auto tagMask = hn::Set(d, TagMask);
    const auto keyMask = hn::Set(d, ~ShadeMask);
    const auto bandMask = hn::Set(d, 0xFF);
    const auto noData = hn::Set(d, NoDataColor);
    const auto one = hn::Set(d, 1);
    int32_t c = 0;
    for (; c + lanes + 1 <= n; c += lanes) {
        const auto e = hn::LoadU(d, entries + c);
        const auto right = hn::LoadU(d, entries + c + 1);
        const auto down = hn::LoadU(d, below + c);
        const auto band = hn::And(hn::PromoteTo(d, hn::LoadU(d16, cell + c)), bandMask);
        const auto steps =
            hn::Or(hn::ShiftLeft<16>(hn::Sub(right, e)), hn::And(hn::Sub(down, e), low16));
        const auto hash = hn::Mul(steps, factor);
        const auto slot =
            hn::GatherIndex(d, Shading.KnownShades, hn::BitCast(di, hn::ShiftRight<TagBits>(hash)));
        const auto data = hn::Ne(band, hn::Zero(d));
        const auto known = hn::Eq(hn::And(slot, keyMask), hn::Or(pass, hn::And(hash, tagMask)));
        const auto color = hn::IfThenElse(
            data, hn::And(hn::Add(hn::ShiftRight<16>(e), hn::ShiftRight<TagBits>(slot)), bandMask),
            noData);
        const auto word = hn::BitCast(di, hn::Or(band, hn::ShiftLeft<8>(color)));
        hn::StoreU(hn::DemoteTo(d16, word), d16, cell + c);
        const auto marks = hn::BitCast(di, hn::IfThenElseZero(hn::AndNot(known, data), one));
        hn::StoreU(hn::DemoteTo(d8, marks), d8, missed + c);
    }
    return c;
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(RowEntriesLanes);
HWY_EXPORT(ShadeRowLanes);
} // namespace vector_paths

ShadingState Shading;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double RadiansPerDegree = Pi / 180.0;

// One grid step measures 50 in the units of HeightScaleTable.
constexpr double GridStep = 50.0;
constexpr double GridStepSquared = 2500.0;
constexpr double GridStepToFourth = 6250000.0;

uint8_t Band(uint16_t cell) {
    return static_cast<uint8_t>(cell & 0xFF);
}
uint8_t Color(uint16_t cell) {
    return static_cast<uint8_t>(cell >> 8);
}
void SetColor(uint16_t& cell, uint8_t color) {
    cell = static_cast<uint16_t>((cell & 0x00FF) | (color << 8));
}

} // namespace

namespace {

// The shade of a cell whose right and lower neighbours stand d1 and d2 higher.
int16_t ShadeOfSteps(int16_t step1, int16_t step2) {
    const double d1 = step1;
    const double d2 = step2;

    // The downward normal of the cell: the cross product of the grid edges
    // (50, d1, 0) and (0, d2, 50), in the axes (column, up, row).
    double column = GridStep * d1;
    double up = -GridStepSquared;
    double row = GridStep * d2;
    const double length = std::sqrt(column * column + GridStepToFourth + row * row);
    column /= length;
    up /= length;
    row /= length;

    // Minus the cosine between the upward normal and the light direction.
    const double s = column * Shading.LightVector[1] + row * Shading.LightVector[0];
    const double t = up * Shading.LightVector[3] - s * Shading.LightVector[2];
    if (t > 0.0) {
        return 0; // the cell faces away from the light
    }
    return TruncToInt16(t * Shading.ShadeScale);
}

// The shades a pass has worked out, by their pair of steps: a map's cells
// share a few thousand pairs at most, so nearly every cell finds its pair here
// and is spared the square root and the three divisions. A pair whose slot
// another pair holds is worked out again.
//
// The pair (step1 in the high half, step2 in the low) is multiplied by an odd
// constant, which maps the 32-bit numbers one to one onto themselves: the top
// bits of the product pick the slot, and the slot keeps the rest of them as
// its tag, which with the slot number gives back the pair. Beside the tag a
// slot keeps the low byte of the shade (all a colour takes of it) and the
// number of the pass that wrote it, so that a new pass need not clear the
// table: one word a slot, so that the vector loop fetches a slot with one
// gather.
constexpr uint32_t LastPass = (uint32_t{1} << (32 - PassShift)) - 1;

constexpr uint32_t PairHash(uint32_t steps) {
    return steps * HashFactor;
}

// The slot word of a pair found in this pass, without its shade byte.
constexpr uint32_t SlotKey(uint32_t hash, uint32_t pass) {
    return pass << PassShift | (hash & TagMask);
}

// The low byte of the shade of a pair of steps, from the kept shades or
// worked out and kept.
uint8_t ShadeOfStepsKept(int16_t step1, int16_t step2) {
    const uint32_t hash = PairHash((static_cast<uint32_t>(WrapU16(step1)) << 16) | WrapU16(step2));
    uint32_t& slot = Shading.KnownShades[hash >> TagBits];
    const uint32_t key = SlotKey(hash, Shading.ShadePass);
    if ((slot & ~ShadeMask) != key) {
        slot = key | static_cast<uint32_t>(ShadeOfSteps(step1, step2) & 0xFF) << TagBits;
    }
    return static_cast<uint8_t>((slot & ShadeMask) >> TagBits);
}

int16_t Step(uint8_t from, uint8_t to) {
    return Wrap16(Terrain.HeightScaleTable[to] - Terrain.HeightScaleTable[from]);
}

// The band entries of a row of cells, from the cell `from` on.
void RowEntriesPlain(const uint16_t* __restrict cells, int32_t from, int32_t n,
                     uint32_t* __restrict entries) {
    for (int32_t c = from; c < n; ++c) {
        entries[c] = Shading.BandEntries[cells[c] & 0xFF];
    }
}

uint32_t BandEntry(uint8_t band) {
    return WrapU16(Terrain.HeightScaleTable[band]) |
           static_cast<uint32_t>(Palette.BandColorTable[band] & 0xFF) << 16;
}

int16_t EntryHeight(uint32_t entry) {
    return static_cast<int16_t>(entry & 0xFFFF);
}

// The shading of the cells `from` to n - 2 of a row, from the band entries of
// the row and of the row below: each cell's pair is looked up in the kept
// shades, and a cell whose pair is found there is coloured; the others are
// marked in `missed` (their colour is worked out afterwards). The kept shades
// only spare work, so every way of looking them up gives the same colours.
void ShadeRowCellsPlain(uint16_t* __restrict cell, const uint32_t* __restrict entries,
                        const uint32_t* __restrict below, int32_t from, int32_t n,
                        uint8_t* __restrict missed) {
    const uint32_t pass = Shading.ShadePass;
    for (int32_t c = from; c + 1 < n; ++c) {
        const uint32_t e = entries[c];
        const uint32_t hash = PairHash(((entries[c + 1] - e) << 16) | ((below[c] - e) & 0xFFFF));
        const uint32_t slot = Shading.KnownShades[hash >> TagBits];
        const uint32_t known = (slot & ~ShadeMask) == SlotKey(hash, pass);
        const uint32_t data = (cell[c] & 0xFF) != 0;
        const uint32_t color = data != 0 ? (e >> 16) + (slot >> TagBits) : NoDataColor;
        cell[c] = static_cast<uint16_t>((cell[c] & 0xFF) | (color & 0xFF) << 8);
        missed[c] = static_cast<uint8_t>(data & (known ^ 1));
    }
}

// The band entries of a row and the shading of its cells: the vector paths
// on whole vectors, the plain references on the rest.
void RowEntries(const uint16_t* cells, int32_t n, uint32_t* entries) {
    using namespace vector_paths; // the vector paths of the target chosen
    const int32_t done = HWY_DYNAMIC_DISPATCH(RowEntriesLanes)(cells, n, entries);
    RowEntriesPlain(cells, done, n, entries);
}

void ShadeRowCells(uint16_t* cell, const uint32_t* entries, const uint32_t* below, int32_t n,
                   uint8_t* missed) {
    using namespace vector_paths;
    const int32_t done = HWY_DYNAMIC_DISPATCH(ShadeRowLanes)(cell, entries, below, n, missed);
    ShadeRowCellsPlain(cell, entries, below, done, n, missed);
}

} // namespace

int16_t ShadeCell(uint8_t b0, uint8_t b1, uint8_t b2) {
    return ShadeOfSteps(Step(b0, b1), Step(b0, b2));
}

void ShadeGrid() {
    const double a = Shared.LightAzimuth * RadiansPerDegree;
    const double e = Shared.LightElevation * RadiansPerDegree;
    Shading.ShadeScale = -(Palette.ShadeCount - 0.5);
    Shading.LightVector[0] = Cosine(a);
    Shading.LightVector[1] = -Sine(a);
    Shading.LightVector[2] = -Cosine(e);
    Shading.LightVector[3] = Sine(e);

    // The shades kept from an earlier pass were worked out for its light:
    // a new pass number makes them unknown. Once the numbers run out, the
    // table is cleared and they start again.
    Shading.ShadePass = Shading.ShadePass + 1;
    if (Shading.ShadePass > LastPass) {
        std::memset(Shading.KnownShades, 0, sizeof Shading.KnownShades);
        Shading.ShadePass = 1;
    }

    for (int32_t b = 0; b < 256; ++b) {
        Shading.BandEntries[b] = BandEntry(static_cast<uint8_t>(b));
    }

    // The band entries of the row being shaded and of the row below it; the
    // lower row's become the next row's.
    const int32_t n = Terrain.GridSize;
    uint16_t* grid = Terrain.HeightGrid;
    uint32_t rows[2][LoadingStride];
    uint8_t missed[LoadingStride + 8] = {};
    uint32_t* entries = rows[0];
    uint32_t* below = rows[1];
    RowEntries(grid, n, entries);
    for (int32_t r = 0; r + 1 < n; ++r) {
        uint16_t* cell = grid + r * n;
        RowEntries(cell + n, n, below);
        ShadeRowCells(cell, entries, below, n, missed);
        // Eight marks at a time (nearly all cells found their pair), each
        // missed cell of them found by its mark's place rather than by a
        // branch on every mark. The marks past the row's last cell but one
        // stay 0.
        for (int32_t c = 0; c + 1 < n; c += 8) {
            uint64_t marks = 0;
            std::memcpy(&marks, missed + c, sizeof marks);
            for (; marks != 0; marks &= marks - 1) {
                const int32_t at = c + std::countr_zero(marks) / 8;
                const int16_t h = EntryHeight(entries[at]);
                const uint8_t shade = ShadeOfStepsKept(Wrap16(EntryHeight(entries[at + 1]) - h),
                                                       Wrap16(EntryHeight(below[at]) - h));
                SetColor(cell[at], static_cast<uint8_t>((entries[at] >> 16) + shade));
            }
        }
        std::swap(entries, below);
        // The last column has no right neighbour: it takes the whole colour
        // of its left neighbour, base colour included.
        SetColor(cell[n - 1], Color(cell[n - 2]));
        if (Band(cell[n - 1]) == 0) {
            SetColor(cell[n - 1], NoDataColor);
        }
    }
    // The last row has no lower neighbour: it takes the colours of the row
    // above.
    uint16_t* last = grid + (n - 1) * n;
    const uint16_t* above = last - n;
    for (int32_t c = 0; c < n; ++c) {
        SetColor(last[c], Band(last[c]) == 0 ? NoDataColor : Color(above[c]));
    }
}

#endif // HWY_ONCE
