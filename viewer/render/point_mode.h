// Point render mode, and the band offsets and point projection it shares with
// the surface mode.
#pragma once

#include <cstdint>

#include "viewer/arith.h"
#include "viewer/render/draw_order.h"

struct BandOffset {
    int16_t x;
    int16_t y;
    int16_t z;
};
extern BandOffset BandOffsets[256];

void BuildBandOffsets();
void DrawPoints();

// Near limits of the two renderers.
inline constexpr int16_t PointNearLimit = 32;
inline constexpr int16_t SurfaceNearLimit = 16;

// v rounded to the nearest integer, halves to even, for |v| < 2^31. Adding
// and taking away 1.5 x 2^52 leaves no fraction bits, so the double addition
// itself rounds, in the default round-to-nearest-even mode (the build allows
// no reassociation of doubles); it stays inline where a library call to
// nearbyint would cost more than the division.
inline int32_t RoundHalfEven(double v) {
    constexpr double shifter = 6755399441055744.0; // 1.5 x 2^52
    return static_cast<int32_t>((v + shifter) - shifter);
}

// What ProjectPoint gives: the depth, and for a projected point its screen
// column 160 + sx and row 100 - sy, exact in 32 bits.
struct PointProjection {
    int16_t depth;
    bool projected;
    int32_t column;
    int32_t row;
};

// F / d, kept for every depth d (1..32767) with the focal length F it was
// divided for: F changes only on zoom, so nearly every depth a frame projects
// at was divided in an earlier frame and its quotient is read back instead.
// An entry whose F is not the current one is divided afresh; an entry never
// written holds 0 / d for F = 0, which is right as well.
extern double DepthQuotient[32768];
extern int16_t DepthQuotientFocal[32768];

inline double FocalOverDepth(int16_t focal, int16_t d) {
    if (DepthQuotientFocal[d] != focal) {
        DepthQuotient[d] = static_cast<double>(focal) / static_cast<double>(d);
        DepthQuotientFocal[d] = focal;
    }
    return DepthQuotient[d];
}

// Projects the grid point of a cell word at the 16.16 view position (x, y, z)
// with the near limit nearLimit (at least 1) and the focal length focal. The integer view
// coordinates are the high halves plus the band's offset, wrapped to 16 bits. A point nearer than
// the focal length is projected only inside -F..F-1 in x and y, so that |sx| and |sy| stay below F
// * F / nearLimit; farther points give at most |x| and |y|. Both bounds keep the rounded values
// well inside 32 bits.
inline PointProjection ProjectPoint(uint16_t cell, int32_t x, int32_t y, int32_t z,
                                    int16_t nearLimit, int16_t focal) {
    const BandOffset& band = BandOffsets[cell & 0xFF];
    const int16_t vx = Wrap16(Sar(x, 16) + band.x);
    const int16_t vy = Wrap16(Sar(y, 16) + band.y);
    const int16_t d = Wrap16(Sar(z, 16) + band.z);
    PointProjection p = {d, false, 0, 0};
    // The limit test comes first; for the focal lengths in use (above both
    // limits) the order of the two tests does not matter, and no point at a
    // depth below the limit ever reaches the division.
    if (d < nearLimit) {
        return p;
    }
    if (d < focal && (vx < -focal || vx >= focal || vy < -focal || vy >= focal)) {
        return p;
    }
    const double q = FocalOverDepth(focal, d);
    const int32_t sy = RoundHalfEven(static_cast<double>(vy) * q);
    const int32_t sx = RoundHalfEven(static_cast<double>(vx) * q);
    p.projected = true;
    p.column = 160 + sx;
    p.row = 100 - sy;
    return p;
}

// The walk of one frame as both renderers run it: the set-up record, whose
// line start moves on line by line, the current line's byte offset from the
// grid base, and what every point of the pass projects with.
struct LineWalk {
    TraversalSetup setup;
    int32_t line;
    int32_t n;
    const uint16_t* grid;
    int16_t nearLimit;
    int16_t focal;
};

// BuildBandOffsets and SetUpTraversal with DrawOrder, at the first line.
LineWalk BeginWalk(int16_t nearLimit);

// Walks the N points of the current line in walk order, handing each to
// visit(k, cell, projection), then moves the walk on to the next line. Per
// point: the projection, three 32-bit additions and one grid step.
template <typename Visit> inline void WalkNextLine(LineWalk& w, Visit&& visit) {
    // The walk's values are read into locals once per line: the visitors
    // store bytes, which may alias the record, so values read through it
    // would be reloaded for every point.
    const TraversalSetup s = w.setup;
    const uint16_t* const grid = w.grid;
    const int32_t n = w.n;
    const int16_t nearLimit = w.nearLimit;
    const int16_t focal = w.focal;
    int32_t x = s.startX;
    int32_t y = s.startY;
    int32_t z = s.startZ;
    // Offsets and strides are byte offsets of 16-bit cells, all even: the
    // walk steps the cell index, their halves.
    int32_t index = (w.line + s.firstPointOffset) / 2;
    const int32_t indexStep = s.pointStride / 2;
    for (int32_t k = 0; k < n; ++k) {
        const uint16_t cell = grid[index];
        const PointProjection p = ProjectPoint(cell, x, y, z, nearLimit, focal);
        x = WrapAdd32(x, s.pointStepX);
        y = WrapAdd32(y, s.pointStepY);
        z = WrapAdd32(z, s.pointStepZ);
        index += indexStep;
        visit(k, cell, p);
    }
    w.setup.startX = WrapAdd32(s.startX, s.lineStepX);
    w.setup.startY = WrapAdd32(s.startY, s.lineStepY);
    w.setup.startZ = WrapAdd32(s.startZ, s.lineStepZ);
    w.line += s.lineStride;
}
