#include "viewer/colour/shading.h"

#include <cmath>

#include "viewer/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

double LightVector[4] = {};
double ShadeScale = 0.0;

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
uint8_t Colour(uint16_t cell) {
    return static_cast<uint8_t>(cell >> 8);
}
void SetColour(uint16_t& cell, uint8_t colour) {
    cell = static_cast<uint16_t>((cell & 0x00FF) | (colour << 8));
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
    const double s = column * LightVector[1] + row * LightVector[0];
    const double t = up * LightVector[3] - s * LightVector[2];
    if (t > 0.0) {
        return 0; // the cell faces away from the light
    }
    return TruncToInt16(t * ShadeScale);
}

// The shades a pass has worked out, by their pair of steps: a map's cells
// share a few thousand pairs at most, so nearly every cell finds its pair here
// and is spared the square root and the three divisions. Slot by a hash of the
// pair, in a table large enough that few pairs share a slot; a pair whose
// slot another pair holds is worked out again. A slot is known when it was
// written in this pass, so that a new pass need not clear the table.
struct KnownShade {
    uint32_t steps; // step1 in the high half, step2 in the low half
    int16_t shade;
    uint16_t pass; // the pass that wrote it; 0: none
};
constexpr int32_t KnownShadeBits = 14;
KnownShade KnownShades[1 << KnownShadeBits];
uint16_t ShadePass = 0;

int16_t ShadeOfStepsKept(int16_t step1, int16_t step2) {
    const uint32_t steps = (static_cast<uint32_t>(WrapU16(step1)) << 16) | WrapU16(step2);
    KnownShade& slot = KnownShades[(steps * 2654435761u) >> (32 - KnownShadeBits)];
    if (slot.pass != ShadePass || slot.steps != steps) {
        slot = {steps, ShadeOfSteps(step1, step2), ShadePass};
    }
    return slot.shade;
}

int16_t Step(uint8_t from, uint8_t to) {
    return Wrap16(HeightScaleTable[to] - HeightScaleTable[from]);
}

} // namespace

int16_t ShadeCell(uint8_t b0, uint8_t b1, uint8_t b2) {
    return ShadeOfSteps(Step(b0, b1), Step(b0, b2));
}

void ShadeGrid() {
    const double a = LightAzimuth * RadiansPerDegree;
    const double e = LightElevation * RadiansPerDegree;
    ShadeScale = -(ShadeCount - 0.5);
    LightVector[0] = std::cos(a);
    LightVector[1] = -std::sin(a);
    LightVector[2] = -std::cos(e);
    LightVector[3] = std::sin(e);

    // The shades kept from an earlier pass were worked out for its light:
    // a new pass number makes them unknown. Once the numbers wrap round, the
    // slots of the pass that had the new number are cleared.
    ShadePass = WrapU16(ShadePass + 1);
    if (ShadePass == 0) {
        for (KnownShade& slot : KnownShades) {
            slot.pass = 0;
        }
        ShadePass = 1;
    }

    const int32_t n = GridSize;
    uint16_t* grid = HeightGrid;
    for (int32_t r = 0; r + 1 < n; ++r) {
        uint16_t* cell = grid + r * n;
        const uint16_t* below = cell + n;
        for (int32_t c = 0; c + 1 < n; ++c) {
            const uint8_t b = Band(cell[c]);
            if (b == 0) {
                SetColour(cell[c], NoDataColor);
            } else {
                const uint8_t first = static_cast<uint8_t>(BandColorTable[b] & 0xFF);
                SetColour(cell[c],
                          static_cast<uint8_t>(first + ShadeOfStepsKept(Step(b, Band(cell[c + 1])),
                                                                        Step(b, Band(below[c])))));
            }
        }
        // The last column has no right neighbour: it takes the whole colour
        // of its left neighbour, base colour included.
        SetColour(cell[n - 1], Colour(cell[n - 2]));
        if (Band(cell[n - 1]) == 0) {
            SetColour(cell[n - 1], NoDataColor);
        }
    }
    // The last row has no lower neighbour: it takes the colours of the row
    // above.
    uint16_t* last = grid + (n - 1) * n;
    const uint16_t* above = last - n;
    for (int32_t c = 0; c < n; ++c) {
        SetColour(last[c], Band(last[c]) == 0 ? NoDataColor : Colour(above[c]));
    }
}
