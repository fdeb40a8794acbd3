// The surface mode's cell dispatch, written once for whichever fills it is
// given. A Fills value has
//   void Quad(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box);     all on screen
//   void Small(target, x1, ..., y4, QuadBox box, uint16_t pattern);      the same, in 4 x 4
//   void TinyQuad(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box); the same, in 2 x 2
//   void Clipped(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box);  some off
//   void Triangle(target, x1, y1, x2, y2, x3, y3);                      one too near
//   static constexpr bool LeavesOutCellsBeside;
// with the raster target (its DrawColor set to the cell's colour), the
// corners in the cell's cyclic order and box the box of its four corners;
// TinyQuad takes the cells all on screen whose box is no more than two pixels
// wide and high, Small those in a box of 4 x 4 strictly inside the clip window
// (with the index of its pattern in SmallCellPatternTable), Quad the others
// all on screen, which a fill may each paint in its own way. When
// LeavesOutCellsBeside, the cells some off whose box lies wholly beside the
// clip window are not given to Clipped (which would draw nothing for them).
// The renderer gives it the raster's fills; the render probe gives it fills
// that log each call.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/surface_lines.h"
#include "viewer/render/surface_mode.h"
#include "viewer/terrain/map_loader.h"

// The cells k (corners P[k], Q[k], Q[k + 1], P[k + 1]) between the previous
// line P and the current line Q, in walk order, of which only those in span
// may be drawn (their corners projected in full), the others set at most the
// draw colour.
template <typename Fills>
void EmitCellSpan(Fills fills, RasterTarget& target, const ProjectedLine& P, const ProjectedLine& Q,
                  CellSpan span) {
    const int32_t cells = Terrain.GridSize - 1;
    // Cells with two corners too near set nothing, not even the draw colour.
    if (cells <= 0 || P.wholly16 || Q.wholly16) {
        return;
    }
    // The corner with the smallest grid row and column gives the cell its
    // colour. What each cell is comes first, for the whole line (a vector
    // path); then each cell goes its own way, the tiny and small ones the
    // shortest.
    const uint16_t* const colors =
        (Render.ColorFromNextLine == 1 ? Q : P).color + (Render.ColorFromNextPoint == 1 ? 1 : 0);
    CellLine c;
    ClassifyCells(target.ClipWindow, P, Q, colors, WrapU16(Shared.HiddenColor), span.first,
                  span.end, c);
    for (int32_t k = span.first; k < span.end; ++k) {
        const CellKind kind = static_cast<CellKind>(c.kind[k]);
        if (kind == CellLeftOut) {
            continue;
        }
        target.DrawColor = colors[k];
        const QuadBox box = {c.minx[k], c.maxx[k], c.miny[k], c.maxy[k]};
        // The kinds of most cells of a view first, in the order they are
        // most often met; their corners only where a fill takes them.
#define CELL_CORNERS                                                                               \
    P.screenX[k], P.screenY[k], Q.screenX[k], Q.screenY[k], Q.screenX[k + 1], Q.screenY[k + 1],    \
        P.screenX[k + 1], P.screenY[k + 1]
        if (kind == CellPixel) {
            fills.TinyQuad(target, CELL_CORNERS, box);
        } else if (kind == CellSmall) {
            fills.Small(target, CELL_CORNERS, box, c.pattern[k]);
        } else if (kind == CellQuad) {
            fills.Quad(target, CELL_CORNERS, box);
        } else if (kind == CellClipped || (kind == CellBeside && !Fills::LeavesOutCellsBeside)) {
            fills.Clipped(target, CELL_CORNERS, box);
        } else if (kind == CellTriangle) {
            // One corner too near: the triangle of the other three, in the
            // cell's cyclic order.
            const int16_t x1 = P.screenX[k], y1 = P.screenY[k];
            const int16_t x2 = Q.screenX[k], y2 = Q.screenY[k];
            const int16_t x3 = Q.screenX[k + 1], y3 = Q.screenY[k + 1];
            const int16_t x4 = P.screenX[k + 1], y4 = P.screenY[k + 1];
            if (P.clipCode[k] == 16) {
                fills.Triangle(target, x2, y2, x3, y3, x4, y4);
            } else if (Q.clipCode[k] == 16) {
                fills.Triangle(target, x1, y1, x3, y3, x4, y4);
            } else if (P.clipCode[k + 1] == 16) {
                fills.Triangle(target, x1, y1, x2, y2, x3, y3);
            } else {
                fills.Triangle(target, x1, y1, x2, y2, x4, y4);
            }
        }
#undef CELL_CORNERS
    }
    // Every cell but those with two corners or more too near sets the draw
    // colour, drawn or not (hidden, all off both ways): the line leaves the
    // last one's.
    if (span.lastColor >= 0) {
        target.DrawColor = colors[span.lastColor];
    }
}

// Every cell between the previous line P and the current line Q, in walk
// order.
template <typename Fills>
void EmitCells(Fills fills, RasterTarget& target, const ProjectedLine& P, const ProjectedLine& Q) {
    const int32_t cells = std::max(Terrain.GridSize - 1, 0);
    int32_t lastColor = cells - 1;
    while (lastColor >= 0 && (P.clipCode[lastColor] == 16) + (Q.clipCode[lastColor] == 16) +
                                     (Q.clipCode[lastColor + 1] == 16) +
                                     (P.clipCode[lastColor + 1] == 16) >=
                                 2) {
        --lastColor;
    }
    EmitCellSpan(fills, target, P, Q, CellSpan{0, cells, lastColor});
}

// The cells between lines first - 1 and end - 1 of the walk w (at line 0)
// into the target: each line viewed one line ahead of its projection, so
// that it is divided only where a cell on either side of it may be drawn
// (all of it for fills that take the cells beside the clip window too), and
// the cells between it and the line before drawn; rows keeps the last two
// lines, line j in VertexRowB when j is odd, projected in full.
template <typename Fills>
void DrawSurfaceLines(Fills fills, RasterTarget& target, VertexRows& rows, LineWalk w,
                      int32_t first, int32_t end) {
    if (first >= end) {
        return;
    }
    const int32_t cells = std::max(w.n - 1, 0);
    const BeyondTests tests = BeyondTestsFor(target.ClipWindow, w.focal);
    SurfaceLineViews views[2]; // line j's in views[j % 2]
    auto rowOf = [&rows](int32_t j) -> ProjectedLine& {
        return j % 2 == 1 ? rows.VertexRowB : rows.VertexRowA;
    };
    auto view = [&](int32_t j) {
        ViewSurfaceLine(w, tests, views[j % 2]);
        MoveWalk(w, 1);
    };
    auto spanAfter = [&](int32_t j) {
        CellSpan span = CellsThatMayShow(views[j % 2], views[(j + 1) % 2], cells);
        if (!Fills::LeavesOutCellsBeside) {
            span.first = 0;
            span.end = cells;
        }
        return span;
    };
    // Line j's points that the cells of either span take as corners.
    auto project = [&](int32_t j, CellSpan before, CellSpan after) {
        int32_t from = 0;
        int32_t to = w.n;
        if (j < end - 2) {
            from = std::min(before.first < before.end ? before.first : w.n,
                            after.first < after.end ? after.first : w.n);
            to = std::max(before.first < before.end ? before.end + 1 : 0,
                          after.first < after.end ? after.end + 1 : 0);
        }
        FinishSurfaceLine(w, views[j % 2], from, std::max(from, to), rowOf(j));
    };
    MoveWalk(w, first - 1);
    view(first - 1);
    view(first);
    CellSpan next = spanAfter(first - 1);
    project(first - 1, CellSpan{0, 0, -1}, next);
    for (int32_t i = first; i < end; ++i) {
        const CellSpan span = next;
        next = CellSpan{0, 0, -1};
        if (i + 1 < end) {
            view(i + 1);
            next = spanAfter(i);
        }
        project(i, span, next);
        EmitCellSpan(fills, target, rowOf(i - 1), rowOf(i), span);
    }
}

// The surface of one frame on this thread: every line projected, and the
// cells between it and the line before drawn; rows keeps the last two lines.
// Each line after the first counts its N points.
template <typename Fills>
void DrawSurfaceWith(Fills fills, RasterTarget& target, VertexRows& rows) {
    const LineWalk w = BeginWalk(SurfaceNearLimit);
    DrawSurfaceLines(fills, target, rows, w, 1, w.n);
    // Interrupts reach the program only between frames here, so this one
    // 32-bit addition is never split by the timer handler.
    Shared.PointCount = WrapAdd32(Shared.PointCount, w.n * std::max(w.n - 1, 0));
}
