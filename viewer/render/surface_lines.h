// Surface mode's two vector paths, each beside its plain reference: the
// projection of a line into its clip codes, colours and screen positions, and
// what each cell between two projected lines is.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/surface_mode.h"

// A screen coordinate limited to -ScreenLimit..ScreenLimit. Points near the
// viewer can project far beyond 16 bits (up to F * F / 16 from the centre);
// saturating keeps them on their own side of the screen, so their clip code
// and the edges the fills clip stay on the right side.
int16_t LimitScreen(int32_t v);

// The points of the walk's current line (the walk stays where it is) in walk
// order: colour in both bytes, screen position limited, clip code; a point
// not projected gets clip code 16, and its screen position holds no meaning.
// Entries from N to the next whole vector may be written too.
void ProjectSurfaceLine(const LineWalk& w, ProjectedLine& line);
void ProjectSurfaceLinePlain(const LineWalk& w, ProjectedLine& line);

// The sides of the screen and of the clip window a projected point lies
// beyond for certain (its column left of both, right of both, its row above
// both, below both), found without its division; a point not projected is
// beyond every side, as it bounds no cell's box.
enum BeyondSide : uint8_t {
    BeyondLeft = 1,
    BeyondRight = 2,
    BeyondTop = 4,
    BeyondBottom = 8,
    BeyondEverySide = 15,
};

// The tests of BeyondSide for one focal length F and clip window: a point at
// view (x, y) and depth d lies beyond the left when x F < left d, the right
// when x F > right d, the top when y F > top d, the bottom when y F < bottom d
// (each a pixel short of the side, so that the rounding of x F / d cannot
// bring it back). Only the sides in `sides` are tested: a side of a window
// reaching so far that LimitScreen could bring a point back is not, nor any
// when F is not positive.
struct BeyondTests {
    int32_t focal;
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    int32_t sides;
};
BeyondTests BeyondTestsFor(const ClipWindowRecord& window, int16_t focal);

// A line's projection in two steps: first its views (the cheap part, for
// every point) and the sides each point lies beyond; then, for the points
// some drawn cell may need, the divisions (FinishSurfaceLine).
inline constexpr int32_t BeyondEntries = LoadingStride + 64;
struct SurfaceLineViews {
    LineViews views;
    // For points 0..N - 1; entries from N on BeyondEverySide (a whole vector
    // of bytes past the line's end, for the vector path of CellsThatMayShow).
    uint8_t beyond[BeyondEntries];
    // Every point lies nearer than the near limit (LineWhollyNear); then
    // nothing else is set.
    bool wholly16 = false;
};

// The first step for the walk's current line (the walk stays where it is),
// with the tests of the target's clip window.
void ViewSurfaceLine(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v);
void ViewSurfaceLinePlain(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v);

// The second step: every point's colour, the clip code of every point not
// projected (16), and of the points from..to - 1 the screen position and
// clip code as ProjectSurfaceLine gives them; a projected point outside that
// range gets clip code 3 and a screen position of no meaning. With the whole
// line (0..N) the line is as ProjectSurfaceLine leaves it.
void FinishSurfaceLine(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                       ProjectedLine& line);
void FinishSurfaceLinePlain(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                            ProjectedLine& line);

// The cells first..end - 1 between lines P and Q (views of both) that may be
// drawn: every other cell has its corners not projected or beyond one side,
// all the same, so its box (or its triangle's) misses the clip window. Empty
// (first == end) when none may be. Beside them the last cell that sets the
// draw colour, drawn or not (one with at most one corner not projected), or
// -1 when none does.
struct CellSpan {
    int32_t first;
    int32_t end;
    int32_t lastColor;
};
CellSpan CellsThatMayShow(const SurfaceLineViews& P, const SurfaceLineViews& Q, int32_t cells);
CellSpan CellsThatMayShowPlain(const SurfaceLineViews& P, const SurfaceLineViews& Q, int32_t cells);

// What a cell between two lines is, for its dispatch to the fills: left out
// (two or more corners too near, four corners off both ways, or the hidden
// colour); all on screen in a box of one pixel (pixel), in a 4 x 4 box
// strictly inside the clip window (small: a stored pattern), or else (quad);
// some corner off screen with its box over the clip window (clipped) or wholly
// beside it (beside); one corner too near (triangle).
enum CellKind : uint8_t {
    CellLeftOut,
    CellPixel,
    CellSmall,
    CellQuad,
    CellClipped,
    CellBeside,
    CellTriangle,
};

// The cells k = 0..count - 1 between the previous line P and the current line
// Q (corners P[k], Q[k], Q[k + 1], P[k + 1]), each coloured colors[k]: kind,
// whether it sets the draw colour (all but those with two corners or more too
// near), the box of its corners and, for a small cell, its pattern's index
// (SmallCellPatternTable).
struct CellLine {
    uint8_t kind[LoadingStride];
    uint8_t setsColor[LoadingStride];
    int16_t minx[LoadingStride];
    int16_t maxx[LoadingStride];
    int16_t miny[LoadingStride];
    int16_t maxy[LoadingStride];
    uint16_t pattern[LoadingStride];
};

// The cells from..count - 1.
void ClassifyCells(const ClipWindowRecord& window, const ProjectedLine& P, const ProjectedLine& Q,
                   const uint16_t* colors, uint16_t hidden, int32_t from, int32_t count,
                   CellLine& cells);
// The plain reference, for the cells from..count - 1.
void ClassifyCellsPlain(const ClipWindowRecord& window, const ProjectedLine& P,
                        const ProjectedLine& Q, const uint16_t* colors, uint16_t hidden,
                        int32_t from, int32_t count, CellLine& cells);
