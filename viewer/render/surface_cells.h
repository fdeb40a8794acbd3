// The surface mode's projection of a line and its cell dispatch, written once
// for whichever fills they are given. A Fills value has
//   void Quad(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box);     all on screen
//   void TinyQuad(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box); the same, in 2 x 2
//   void Clipped(target, x1, y1, x2, y2, x3, y3, x4, y4, QuadBox box);  some off
//   void Triangle(target, x1, y1, x2, y2, x3, y3);                      one too near
// with the raster target (its DrawColor set to the cell's colour), the
// corners in the cell's cyclic order and box the box of its four corners;
// TinyQuad takes the cells all on screen whose box is no more than two pixels
// wide and high, which a fill may paint more quickly. The renderer gives it
// the raster's fills; the render probe gives it fills that log each call.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/surface_mode.h"
#include "viewer/terrain/map_loader.h"

// A screen coordinate limited to -ScreenLimit..ScreenLimit. Points near the
// viewer can project far beyond 16 bits (up to F * F / 16 from the centre);
// saturating keeps them on their own side of the screen, so their clip code
// and the edges the fills clip stay on the right side.
inline int16_t LimitScreen(int32_t v) {
    return Wrap16(std::clamp(v, -ScreenLimit, ScreenLimit));
}

// Projects the points of the walk's current line into line, in walk order.
// A point not projected gets clip code 16, and its screen position is never
// used; it is formed all the same, so that the loop has no branches and the
// compiler does many points at once.
inline void ProjectLine(LineWalk& w, ProjectedLine& line) {
    LineProjection points;
    ProjectNextLine(w, points);
    for (int32_t k = 0; k < w.n; ++k) {
        line.color[k] = static_cast<uint16_t>((points.cell[k] >> 8) * 257); // colour in both bytes
        const int16_t x = LimitScreen(points.column[k]);
        const int16_t y = LimitScreen(points.row[k]);
        line.screenX[k] = x;
        line.screenY[k] = y;
        const int16_t code = Wrap16(((y < 0 || y > 199) ? 2 : 0) + ((x < 0 || x > 319) ? 1 : 0));
        line.clipCode[k] = points.projected[k] != 0 ? code : int16_t{16};
    }
}

// Each cell's sum of clip codes, the box of its corners and whether it is all
// on screen in a box of 2 x 2 pixels (1) or not (0), for a whole line.
struct CellLine {
    int16_t codeSum[319];
    int16_t minx[319];
    int16_t maxx[319];
    int16_t miny[319];
    int16_t maxy[319];
    int16_t tiny[319];
};

// The cells k (corners P[k], Q[k], Q[k + 1], P[k + 1]) between the previous
// line P and the current line Q, in walk order.
template <typename Fills>
void EmitCells(Fills fills, RasterTarget& target, const ProjectedLine& P, const ProjectedLine& Q) {
    const int32_t cells = Terrain.GridSize - 1;
    // The sums, boxes and tiny cells first, over the whole line: the same few
    // operations on every cell, which the compiler does for many cells at
    // once. Boxes are formed from the positions of points not projected too;
    // only those of cells without such a corner are used.
    CellLine c;
    for (int32_t k = 0; k < cells; ++k) {
        c.codeSum[k] = static_cast<int16_t>(P.clipCode[k] + Q.clipCode[k] + Q.clipCode[k + 1] +
                                            P.clipCode[k + 1]);
        c.minx[k] = std::min(std::min(P.screenX[k], Q.screenX[k]),
                             std::min(Q.screenX[k + 1], P.screenX[k + 1]));
        c.maxx[k] = std::max(std::max(P.screenX[k], Q.screenX[k]),
                             std::max(Q.screenX[k + 1], P.screenX[k + 1]));
        c.miny[k] = std::min(std::min(P.screenY[k], Q.screenY[k]),
                             std::min(Q.screenY[k + 1], P.screenY[k + 1]));
        c.maxy[k] = std::max(std::max(P.screenY[k], Q.screenY[k]),
                             std::max(Q.screenY[k + 1], P.screenY[k + 1]));
        c.tiny[k] = static_cast<int16_t>(c.codeSum[k] == 0 && c.maxx[k] - c.minx[k] <= 1 &&
                                         c.maxy[k] - c.miny[k] <= 1);
    }

    // The corner with the smallest grid row and column gives the cell its colour.
    const uint16_t* const colors = (Render.ColorFromNextLine == 1 ? Q : P).color;
    const int32_t colorOffset = Render.ColorFromNextPoint == 1 ? 1 : 0;
    const uint16_t hidden = WrapU16(Shared.HiddenColor);
    for (int32_t k = 0; k < cells; ++k) {
        const QuadBox box = {c.minx[k], c.maxx[k], c.miny[k], c.maxy[k]};
        // Most cells of a distant view are tiny: they are known before the
        // loop and go their own short way, with none of the tests below.
        if (c.tiny[k] != 0) {
            target.DrawColor = colors[k + colorOffset];
            if (target.DrawColor != hidden) {
                fills.TinyQuad(target, P.screenX[k], P.screenY[k], Q.screenX[k], Q.screenY[k],
                               Q.screenX[k + 1], Q.screenY[k + 1], P.screenX[k + 1],
                               P.screenY[k + 1], box);
            }
            continue;
        }
        const int32_t s = c.codeSum[k];
        if (s >= 32) {
            continue; // two or more corners too near
        }
        const uint16_t color = colors[k + colorOffset];
        target.DrawColor = color;
        if (color == hidden) {
            continue;
        }
        const int16_t x1 = P.screenX[k], y1 = P.screenY[k];
        const int16_t x2 = Q.screenX[k], y2 = Q.screenY[k];
        const int16_t x3 = Q.screenX[k + 1], y3 = Q.screenY[k + 1];
        const int16_t x4 = P.screenX[k + 1], y4 = P.screenY[k + 1];
        if (s < 12) {
            if (s == 0) {
                fills.Quad(target, x1, y1, x2, y2, x3, y3, x4, y4, box);
            } else {
                fills.Clipped(target, x1, y1, x2, y2, x3, y3, x4, y4, box);
            }
            continue;
        }
        // One corner too near: the triangle of the other three, in the cell's
        // cyclic order. Four corners all off in both directions (sum 12) have
        // none too near and are not drawn.
        if (P.clipCode[k] == 16) {
            fills.Triangle(target, x2, y2, x3, y3, x4, y4);
        } else if (Q.clipCode[k] == 16) {
            fills.Triangle(target, x1, y1, x3, y3, x4, y4);
        } else if (P.clipCode[k + 1] == 16) {
            fills.Triangle(target, x1, y1, x2, y2, x3, y3);
        } else if (Q.clipCode[k + 1] == 16) {
            fills.Triangle(target, x1, y1, x2, y2, x4, y4);
        }
    }
}

// The cells between lines first - 1 and end - 1 of the walk w (at line 0)
// into the target: each line projected, and the cells between it and the line
// before drawn; rows keeps the last two lines, line j in VertexRowB when j is
// odd.
template <typename Fills>
void DrawSurfaceLines(Fills fills, RasterTarget& target, VertexRows& rows, LineWalk w,
                      int32_t first, int32_t end) {
    if (first >= end) {
        return;
    }
    MoveWalk(w, first - 1);
    ProjectLine(w, (first - 1) % 2 == 1 ? rows.VertexRowB : rows.VertexRowA);
    for (int32_t i = first; i < end; ++i) {
        ProjectedLine& line = (i % 2 == 1) ? rows.VertexRowB : rows.VertexRowA;
        const ProjectedLine& other = (i % 2 == 1) ? rows.VertexRowA : rows.VertexRowB;
        ProjectLine(w, line);
        EmitCells(fills, target, other, line);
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
