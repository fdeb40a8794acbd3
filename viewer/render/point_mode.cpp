// Point render mode: one pixel per grid point, walked back to front.
#include "viewer/render/point_mode.h"

#include "viewer/arith.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/render/draw_order.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

BandOffset BandOffsets[256] = {};
double DepthQuotient[32768] = {};
int16_t DepthQuotientFocal[32768] = {};

// The view-space offset of each band's height, from the height row of the
// transform; the up value is aspect-scaled like every view y.
void BuildBandOffsets() {
    const ViewTransformRecord& v = ViewTransform;
    for (int k = 0; k < 256; ++k) {
        const int16_t h = HeightScaleTable[k];
        BandOffsets[k].x = Wrap16(MulShift14(h, v.rot[1][0]));
        BandOffsets[k].y = Wrap16(MulShift14(h, v.rotYScaled[1]));
        BandOffsets[k].z = Wrap16(MulShift14(h, v.rot[1][2]));
    }
}

LineWalk BeginWalk(int16_t nearLimit) {
    BuildBandOffsets();
    LineWalk w;
    SetUpTraversal(w.setup, DrawOrder);
    w.line = w.setup.firstLineOffset;
    w.n = GridSize;
    w.grid = HeightGrid;
    w.nearLimit = nearLimit;
    w.focal = FocalLength;
    return w;
}

void DrawPoints() {
    LineWalk w = BeginWalk(PointNearLimit);
    uint8_t* frame = FrameSegment;
    for (int32_t i = 0; i < w.n; ++i) {
        WalkNextLine(w, [frame](int32_t, uint16_t cell, PointProjection p) {
            // The fixed screen bounds, not the clip window. Column and row are
            // exact here; a 16-bit column or row could wrap only for values
            // far outside the screen, never into it. Compared unsigned, a
            // negative row or column is beyond the bound as well.
            if (p.projected && static_cast<uint32_t>(p.row) < 200 &&
                static_cast<uint32_t>(p.column) < 320) {
                frame[RowOffsetTable[p.row] + p.column] = static_cast<uint8_t>(cell >> 8);
            }
        });
        // Interrupts reach the program only between frames here, so this one
        // 32-bit addition is never split by the timer handler.
        PointCount = WrapAdd32(PointCount, w.n);
    }
}
