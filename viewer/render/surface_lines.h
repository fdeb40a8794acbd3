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

void ClassifyCells(const ClipWindowRecord& window, const ProjectedLine& P, const ProjectedLine& Q,
                   const uint16_t* colors, uint16_t hidden, int32_t count, CellLine& cells);
// The plain reference, for the cells from..count - 1.
void ClassifyCellsPlain(const ClipWindowRecord& window, const ProjectedLine& P,
                        const ProjectedLine& Q, const uint16_t* colors, uint16_t hidden,
                        int32_t from, int32_t count, CellLine& cells);
