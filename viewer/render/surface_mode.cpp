// Surface render mode: every grid cell as a filled quadrilateral, or a
// triangle when one corner is too near, painted back to front.
#include "viewer/render/surface_mode.h"

#include <algorithm>

#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/draw_order.h"
#include "viewer/render/layered_drawing.h"
#include "viewer/render/surface_cells.h"

namespace {

// A box wholly beside, above or below the clip window.
bool MissesClipWindow(const RasterTarget& target, QuadBox box) {
    const ClipWindowRecord& window = target.ClipWindow;
    return box.minx > window.xmax || box.maxx < window.xmin || box.maxy < window.ymin ||
           box.miny > window.ymax;
}

// The raster's fills, with the small-cell patterns fetched once for the
// frame. A cell partly off screen whose box misses the clip window is left
// out before (LeavesOutCellsBeside), and a triangle whose box misses it here,
// where its box is quickly formed: the clipped fills would draw nothing for
// them.
struct RasterFills {
    const SmallCellPatternTable* patterns;
    FramePixels pixels; // the target's, for the small cells
    static constexpr bool LeavesOutCellsBeside = true;

    static void Quad(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox) {
        FillQuadByEdges(target, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void Small(RasterTarget& target, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
               int16_t, QuadBox box, uint16_t pattern) const {
        PutSmallCell(pixels, *patterns, box, pattern, static_cast<uint8_t>(target.DrawColor));
    }
    void TinyQuad(RasterTarget& target, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                  int16_t, int16_t, QuadBox box) const {
        PutPixelCell(pixels, box, static_cast<uint8_t>(target.DrawColor));
    }
    static void Clipped(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                        int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox) {
        FillQuadClipped(target, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    static void Triangle(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         int16_t x3, int16_t y3) {
        const QuadBox box = {std::min(std::min(x1, x2), x3), std::max(std::max(x1, x2), x3),
                             std::min(std::min(y1, y2), y3), std::max(std::max(y1, y2), y3)};
        if (MissesClipWindow(target, box)) {
            return;
        }
        FillTriangle(target, x1, y1, x2, y2, x3, y3);
    }
};

} // namespace

void EmitCellPolygons(RasterTarget& target, const ProjectedLine& previous,
                      const ProjectedLine& current) {
    EmitCells(RasterFills{&SmallCellPatterns(), PixelsOf(target)}, target, previous, current);
}

namespace {

void DrawSurfaceRange(RasterTarget& target, VertexRows& rows, const LineWalk& w, int32_t first,
                      int32_t end) {
    DrawSurfaceLines(RasterFills{&SmallCellPatterns(), PixelsOf(target)}, target, rows, w, first,
                     end);
}

} // namespace

void DrawSurface(RasterTarget& target, VertexRows& rows) {
    const LineWalk w = BeginWalk(SurfaceNearLimit);
    SmallCellPatterns(); // made before any thread needs them
    DrawInLayers(target, rows, w, 1, w.n, Render.DrawThreads, DrawSurfaceRange);
    // Interrupts reach the program only between frames here, so this one
    // 32-bit addition is never split by the timer handler.
    Shared.PointCount = WrapAdd32(Shared.PointCount, w.n * std::max(w.n - 1, 0));
}
