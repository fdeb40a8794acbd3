// Surface render mode: every grid cell as a filled quadrilateral, or a
// triangle when one corner is too near, painted back to front.
#include "viewer/render/surface_mode.h"

#include <algorithm>

#include "viewer/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/draw_order.h"
#include "viewer/render/point_mode.h"
#include "viewer/terrain/map_loader.h"

ProjectedVertex VertexRowA[320] = {};
ProjectedVertex VertexRowB[320] = {};

namespace {

// A screen coordinate limited to -ScreenLimit..ScreenLimit. Points near the
// viewer can project far beyond 16 bits (up to F * F / 16 from the centre);
// saturating keeps them on their own side of the screen, so their clip code
// and the edges the fills clip stay on the right side.
int16_t LimitScreen(int32_t v) {
    return Wrap16(std::clamp(v, -ScreenLimit, ScreenLimit));
}

// Projects the points of the walk's current line into row, in walk order.
void ProjectLine(LineWalk& w, ProjectedVertex* row) {
    static LineProjection line;
    ProjectNextLine(w, line);
    for (int32_t k = 0; k < w.n; ++k) {
        ProjectedVertex& v = row[k];
        v.color = static_cast<uint16_t>((line.cell[k] >> 8) * 257); // the colour in both bytes
        if (line.projected[k] == 0) {
            v.clipCode = 16; // screenX and screenY keep stale values
            continue;
        }
        v.screenX = LimitScreen(line.column[k]);
        v.screenY = LimitScreen(line.row[k]);
        v.clipCode = Wrap16(((v.screenY < 0 || v.screenY > 199) ? 2 : 0) +
                            ((v.screenX < 0 || v.screenX > 319) ? 1 : 0));
    }
}

} // namespace

void EmitCellPolygons(const ProjectedVertex* previous, const ProjectedVertex* current) {
    const ProjectedVertex* P = previous;
    const ProjectedVertex* Q = current;
    // The corner with the smallest grid row and column gives the cell its colour.
    const ProjectedVertex* colorRow = ColorFromNextLine == 1 ? Q : P;
    const int32_t colorOffset = ColorFromNextPoint == 1 ? 1 : 0;
    const uint16_t hidden = WrapU16(HiddenColor);
    const int32_t cells = GridSize - 1;

    for (int32_t k = 0; k < cells; ++k) {
        const ProjectedVertex& p0 = P[k];
        const ProjectedVertex& q0 = Q[k];
        const ProjectedVertex& q1 = Q[k + 1];
        const ProjectedVertex& p1 = P[k + 1];
        const int32_t s = p0.clipCode + q0.clipCode + q1.clipCode + p1.clipCode;
        if (s >= 32) {
            continue; // two or more corners too near
        }
        DrawColor = colorRow[k + colorOffset].color;
        if (DrawColor == hidden) {
            continue;
        }
        if (s < 12) {
            if (s == 0) {
                FillQuad(p0.screenX, p0.screenY, q0.screenX, q0.screenY, q1.screenX, q1.screenY,
                         p1.screenX, p1.screenY);
            } else {
                FillQuadClipped(p0.screenX, p0.screenY, q0.screenX, q0.screenY, q1.screenX,
                                q1.screenY, p1.screenX, p1.screenY);
            }
            continue;
        }
        // One corner too near: the triangle of the other three, in the cell's
        // cyclic order. Four corners all off in both directions (sum 12) have
        // none too near and are not drawn.
        if (p0.clipCode == 16) {
            FillTriangle(q0.screenX, q0.screenY, q1.screenX, q1.screenY, p1.screenX, p1.screenY);
        } else if (q0.clipCode == 16) {
            FillTriangle(p0.screenX, p0.screenY, q1.screenX, q1.screenY, p1.screenX, p1.screenY);
        } else if (p1.clipCode == 16) {
            FillTriangle(p0.screenX, p0.screenY, q0.screenX, q0.screenY, q1.screenX, q1.screenY);
        } else if (q1.clipCode == 16) {
            FillTriangle(p0.screenX, p0.screenY, q0.screenX, q0.screenY, p1.screenX, p1.screenY);
        }
    }
}

void DrawSurface() {
    LineWalk w = BeginWalk(SurfaceNearLimit);
    ProjectLine(w, VertexRowA);
    for (int32_t i = 1; i < w.n; ++i) {
        ProjectedVertex* row = (i % 2 == 1) ? VertexRowB : VertexRowA;
        const ProjectedVertex* other = (i % 2 == 1) ? VertexRowA : VertexRowB;
        ProjectLine(w, row);
        // Interrupts reach the program only between frames here, so this one
        // 32-bit addition is never split by the timer handler.
        PointCount = WrapAdd32(PointCount, w.n);
        EmitCellPolygons(other, row);
    }
}
