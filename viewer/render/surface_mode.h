// Surface render mode.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"

// Room for a line's points and for the vector paths' whole vectors past them.
inline constexpr int32_t ProjectedLinePoints = 352;

// One line of the walk as projected, point by point in walk order; the first
// GridSize entries of each array are used. A point's clip code is 0 on
// screen, 1 column off, 2 row off, 3 both, 16 too near or not projected
// (its screen position then of no use); its colour index is in both bytes.
struct ProjectedLine {
    int16_t clipCode[ProjectedLinePoints] = {};
    uint16_t color[ProjectedLinePoints] = {};
    int16_t screenX[ProjectedLinePoints] = {};
    int16_t screenY[ProjectedLinePoints] = {};
    // Every point has clip code 16 (the line lies wholly nearer than the near
    // limit); then only the clip codes are set.
    bool wholly16 = false;
};

// The two lines of cells being drawn: the previous line's projected points
// and the current line's.
struct VertexRows {
    ProjectedLine VertexRowA;
    ProjectedLine VertexRowB;
};

// Projected screen columns and rows are held within -ScreenLimit..ScreenLimit,
// so that they never wrap in 16 bits and any two of them differ by a value
// that fits in 16 bits.
inline constexpr int32_t ScreenLimit = 16000;

// The cells between two lines, drawn with the raster's fills into the target.
void EmitCellPolygons(RasterTarget& target, const ProjectedLine& previous,
                      const ProjectedLine& current);
// Every cell of the grid into the target, back to front, drawn by
// Render.DrawThreads threads (the same pixels however many); rows holds the
// last two lines projected afterwards.
void DrawSurface(RasterTarget& target, VertexRows& rows);
