#include "viewer/colour/shading.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "common/arith.h"
#include "third_party/libc_sin_cos/sin_cos.h"
#include "viewer/colour/palette.h"
#include "viewer/frame/shared_state.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_builds.h"

ShadingState Shading;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double RadiansPerDegree = Pi / 180.0;

// One grid step measures 50 in the units of HeightScaleTable.
constexpr double GridStep = 50.0;
constexpr double GridStepSquared = 2500.0;
constexpr double GridStepToFourth = 6250000.0;

// The colour of a cell without data: the unshaded blue, colour 1.
constexpr uint8_t NoDataColor = 1;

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
constexpr int32_t TagBits = 32 - KnownShadeBits;
constexpr uint32_t TagMask = (uint32_t{1} << TagBits) - 1;
constexpr int32_t PassShift = TagBits + 8;
constexpr uint32_t ShadeMask = uint32_t{0xFF} << TagBits;
constexpr uint32_t LastPass = (uint32_t{1} << (32 - PassShift)) - 1;

constexpr uint32_t PairHash(uint32_t steps) {
    return steps * 2654435761u;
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

// The band entries of a row of cells.
void RowEntries(const uint16_t* __restrict cells, int32_t from, int32_t n,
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
void ShadeRowCells(uint16_t* __restrict cell, const uint32_t* __restrict entries,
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

#if WIDE_VECTOR_BUILDS
// With AVX-512 the same look-up sixteen cells at a time, the slots fetched
// with a gather (the compiler's built-in for the vpgatherdd instruction, with
// the slot number as index).
// Returns how many cells it did (whole blocks of 16); ShadeRowCells does the
// rest.
using Lanes = uint32_t __attribute__((vector_size(64)));
using SignedLanes = int32_t __attribute__((vector_size(64)));
using CellLanes = uint16_t __attribute__((vector_size(32)));
using MarkLanes = uint8_t __attribute__((vector_size(16)));

__attribute__((target("avx512f"))) Lanes GatherSlots(Lanes slot) {
    return reinterpret_cast<Lanes>(__builtin_ia32_gathersiv16si(
        SignedLanes{}, Shading.KnownShades, reinterpret_cast<SignedLanes>(slot), 0xFFFF, 4));
}

__attribute__((target("avx512f,avx512bw"))) int32_t
ShadeRowWide(uint16_t* __restrict cell, const uint32_t* __restrict entries,
             const uint32_t* __restrict below, int32_t n, uint8_t* __restrict missed) {
    const uint32_t pass = Shading.ShadePass << PassShift;
    int32_t c = 0;
    for (; c + 17 <= n; c += 16) {
        Lanes e;
        Lanes right;
        Lanes down;
        CellLanes cells16;
        std::memcpy(&e, entries + c, sizeof e);
        std::memcpy(&right, entries + c + 1, sizeof right);
        std::memcpy(&down, below + c, sizeof down);
        std::memcpy(&cells16, cell + c, sizeof cells16);
        const Lanes hash = (((right - e) << 16) | ((down - e) & 0xFFFF)) * 2654435761u;
        const Lanes slot = GatherSlots(hash >> TagBits);
        const Lanes band = __builtin_convertvector(cells16, Lanes) & 0xFF;
        const Lanes color =
            band != 0 ? ((e >> 16) + (slot >> TagBits)) & 0xFF : Lanes{} + NoDataColor;
        const Lanes known =
            reinterpret_cast<Lanes>((slot & ~ShadeMask) == (pass | (hash & TagMask)));
        const Lanes marks = reinterpret_cast<Lanes>(band != 0) & ~known & 1;
        cells16 = __builtin_convertvector(band | color << 8, CellLanes);
        const MarkLanes marks8 = __builtin_convertvector(marks, MarkLanes);
        std::memcpy(cell + c, &cells16, sizeof cells16);
        std::memcpy(missed + c, &marks8, sizeof marks8);
    }
    return c;
}

// With AVX-512 the band entries of 32 cells at a time, their two halves from
// the 256-entry tables held in registers (as the point renderer reads its
// heights); one more permute pairs the halves into words. Returns how many it
// did (whole blocks of 32); RowEntries does the rest.
using Words = WordLanes;

__attribute__((target("avx512f,avx512bw"))) int32_t
RowEntriesWide(const uint16_t* __restrict cells, int32_t n, uint32_t* __restrict entries) {
    Words lows[8];
    Words highs[8];
    std::memcpy(lows, Shading.BandEntryHalves[0], sizeof lows);
    std::memcpy(highs, Shading.BandEntryHalves[1], sizeof highs);
    Words first;
    Words second;
    for (uint16_t i = 0; i < 16; ++i) {
        first[2 * i] = i;
        first[2 * i + 1] = static_cast<uint16_t>(32 + i);
        second[2 * i] = static_cast<uint16_t>(16 + i);
        second[2 * i + 1] = static_cast<uint16_t>(48 + i);
    }
    int32_t c = 0;
    for (; c + 32 <= n; c += 32) {
        Words band;
        std::memcpy(&band, cells + c, sizeof band);
        band &= 0xFF;
        const Words low = PickFromTable256(lows, band);
        const Words high = PickFromTable256(highs, band);
        const Words pairs[2] = {__builtin_shuffle(low, high, first),
                                __builtin_shuffle(low, high, second)};
        std::memcpy(entries + c, pairs, sizeof pairs);
    }
    return c;
}

bool WideShading() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes && Shading.WideShadingAllowed;
}
#else
int32_t ShadeRowWide(uint16_t*, const uint32_t*, const uint32_t*, int32_t, uint8_t*) {
    return 0;
}
int32_t RowEntriesWide(const uint16_t*, int32_t, uint32_t*) {
    return 0;
}
bool WideShading() {
    return false;
}
#endif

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
        Shading.BandEntryHalves[0][b] = static_cast<uint16_t>(Shading.BandEntries[b] & 0xFFFF);
        Shading.BandEntryHalves[1][b] = static_cast<uint16_t>(Shading.BandEntries[b] >> 16);
    }

    // The band entries of the row being shaded and of the row below it; the
    // lower row's become the next row's.
    const int32_t n = Terrain.GridSize;
    uint16_t* grid = Terrain.HeightGrid;
    uint32_t rows[2][LoadingStride];
    uint8_t missed[LoadingStride + 8] = {};
    uint32_t* entries = rows[0];
    uint32_t* below = rows[1];
    const bool wide = WideShading();
    RowEntries(grid, wide ? RowEntriesWide(grid, n, entries) : 0, n, entries);
    for (int32_t r = 0; r + 1 < n; ++r) {
        uint16_t* cell = grid + r * n;
        RowEntries(cell + n, wide ? RowEntriesWide(cell + n, n, below) : 0, n, below);
        const int32_t done = wide ? ShadeRowWide(cell, entries, below, n, missed) : 0;
        ShadeRowCells(cell, entries, below, done, n, missed);
        // Eight marks at a time: nearly all cells found their pair.
        for (int32_t c = 0; c + 1 < n; ++c) {
            if ((c & 7) == 0) {
                uint64_t marks = 0;
                std::memcpy(&marks, missed + c, sizeof marks);
                if (marks == 0) {
                    c += 7;
                    continue;
                }
            }
            if (missed[c] != 0) {
                const int16_t h = EntryHeight(entries[c]);
                const uint8_t shade = ShadeOfStepsKept(Wrap16(EntryHeight(entries[c + 1]) - h),
                                                       Wrap16(EntryHeight(below[c]) - h));
                SetColor(cell[c], static_cast<uint8_t>((entries[c] >> 16) + shade));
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
