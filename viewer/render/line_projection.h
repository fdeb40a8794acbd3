// The walk of the grid's lines and the projection of their points, which
// both renderers share.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/arith.h"
#include "viewer/render/draw_order.h"
#include "viewer/terrain/map_loader.h"

// Near limits of the two renderers.
inline constexpr int16_t PointNearLimit = 32;
inline constexpr int16_t SurfaceNearLimit = 16;

// v rounded to the nearest integer, halves to even, for |v| < 2^31. Adding
// 1.5 x 2^52 leaves no fraction bits, so the double addition itself rounds,
// in the default round-to-nearest-even mode (the build allows no
// reassociation of doubles), and the sum's low 32 bits are the rounded value
// in two's complement. Reading the bits instead of converting back keeps the
// step a plain vector operation and gives a defined value for any v.
inline constexpr double RoundingShifter = 6755399441055744.0; // 1.5 x 2^52
inline int32_t RoundHalfEven(double v) {
    const double sum = v + RoundingShifter;
    uint64_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// The walk of one frame as both renderers run it: the set-up record, whose
// line start moves on line by line, the current line's byte offset from the
// grid base, the height row of the view transform (x, aspect-scaled y and
// depth shares of the up axis, 2.14), and what every point of the pass
// projects with.
struct LineWalk {
    TraversalSetup setup;
    int32_t line;
    int32_t n;
    const uint16_t* grid;
    int16_t upX;
    int16_t upY;
    int16_t upZ;
    int16_t nearLimit;
    int16_t focal;
    // Each band's height (HeightScaleTable), taken when the walk begins, and
    // the quotients F / d for every depth d from 1 to 32,767 (entry d).
    int32_t heights[256];
    const double* quotients;
    // The least and the most any band's height adds to a depth
    // (MulShift14(height, upZ)).
    int32_t depthLow;
    int32_t depthHigh;
};

// The walk's band heights from HeightScaleTable and its quotients for its
// focal length (made anew when that changed).
void TakeWalkTables(LineWalk& w);

// SetUpTraversal with DrawOrder, at the first line.
LineWalk BeginWalk(int16_t nearLimit);

// Moves the walk on by `lines` lines, as that many ProjectNextLine calls
// would.
void MoveWalk(LineWalk& w, int32_t lines);

// True when no point of the walk's current line is projected for certain,
// as all lie nearer than the near limit: their 16.16 depths run along the
// line without wrapping in 32 bits, and the deepest of them, with the most
// any band's height adds, still falls short of the near limit (and the
// shallowest wraps no 16-bit depth). Such a line need not be projected.
bool LineWhollyNear(const LineWalk& w);

// The points of one line of the walk, in walk order, as parallel arrays: the
// cell word, whether the point is projected (1) or not (0), and for a
// projected point its screen column 160 + sx and row 100 - sy, exact in 32
// bits (for a point not projected they hold no meaning). Entries from N on
// hold no meaning either.
struct LineProjection {
    uint16_t cell[LoadingStride];
    int32_t projected[LoadingStride];
    int32_t column[LoadingStride];
    int32_t row[LoadingStride];
};

// Projects the N points of the walk's current line into out, then moves the
// walk on to the next line. The grid point of a cell word at the 16.16 view
// position (x, y, z) lies at the integer view coordinates of the high halves
// plus its band's offset, the band's height h times the height row shifted
// right by 14, wrapped to 16 bits. It is projected when its depth d is at
// least the near limit and, nearer than the focal length F, only inside
// -F..F-1 in x and y; then sx = x * (F / d) and sy = y * (F / d), each
// rounded halves to even. The window keeps |sx| and |sy| below
// F * F / nearLimit, farther points give at most |x| and |y|: well inside 32
// bits.
void ProjectNextLine(LineWalk& w, LineProjection& out);

// The heights of the bands of the line's N cells (in walk order), one look-up
// at a time (the vector paths' first step: fewer cycles than a gather). The
// bands are read from the grid itself, not from a copy of the line just
// stored, whose bytes the loads would wait for.
void LookUpHeights(const LineWalk& w, int16_t* heights);

// The first steps of the plain reference's projection of the walk's current
// line, for its N points in walk order: the cells, the view coordinates x and
// y, the depths (one for a depth below 1, never projected) and whether each
// is projected (1) or not (0). In loops without branches, which the compiler
// turns into vector code.
struct LineViews {
    uint16_t cell[LoadingStride];
    int32_t x[LoadingStride];
    int32_t y[LoadingStride];
    int32_t depth[LoadingStride];
    int32_t projected[LoadingStride];
};
// Without the window (window false) a point is projected whenever its depth
// reaches the near limit (for point mode: PointsNeedNoWindow, point_mode.h).
void ViewLinePointsPlain(const LineWalk& w, LineViews& views, bool window = true);

// ProjectNextLine without moving the walk on: the vector path (on the target
// chosen) and its plain reference.
void ProjectLinePoints(const LineWalk& w, LineProjection& out);
void ProjectLinePointsPlain(const LineWalk& w, LineProjection& out);
