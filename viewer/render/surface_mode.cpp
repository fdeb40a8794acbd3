// Surface render mode: every grid cell as a filled quadrilateral, or a
// triangle when one corner is too near, painted back to front.
#include "viewer/render/surface_mode.h"

#include <algorithm>

#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/surface_cells.h"

ProjectedLine VertexRowA = {};
ProjectedLine VertexRowB = {};

namespace {

// A box wholly beside, above or below the clip window.
bool MissesClipWindow(QuadBox box) {
    return box.minx > ClipWindow.xmax || box.maxx < ClipWindow.xmin || box.maxy < ClipWindow.ymin ||
           box.miny > ClipWindow.ymax;
}

// The raster's fills. A cell partly off screen, or a triangle, whose box
// misses the clip window is left out here, where its box is at hand or
// quickly formed: the clipped fills would draw nothing for it.
struct RasterFills {
    static void Quad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     int16_t x4, int16_t y4, QuadBox box) {
        FillQuadInBox(x1, y1, x2, y2, x3, y3, x4, y4, box);
    }
    static void TinyQuad(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                         QuadBox box) {
        FillPixelCell(box);
    }
    static void Clipped(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                        int16_t x4, int16_t y4, QuadBox box) {
        if (MissesClipWindow(box)) {
            return;
        }
        FillQuadClipped(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    static void Triangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
        const QuadBox box = {std::min(std::min(x1, x2), x3), std::max(std::max(x1, x2), x3),
                             std::min(std::min(y1, y2), y3), std::max(std::max(y1, y2), y3)};
        if (MissesClipWindow(box)) {
            return;
        }
        FillTriangle(x1, y1, x2, y2, x3, y3);
    }
};

} // namespace

void EmitCellPolygons(const ProjectedLine& previous, const ProjectedLine& current) {
    PrepareSmallCellPatterns();
    EmitCells<RasterFills>(previous, current);
}

void DrawSurface() {
    PrepareSmallCellPatterns();
    DrawSurfaceWith<RasterFills>();
}
