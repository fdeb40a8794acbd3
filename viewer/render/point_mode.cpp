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

// On x86-64 with GCC the loops of the line are built for AVX-512, AVX2 and
// the baseline, and the loader picks what the processor runs; all do the same
// IEEE operations. Elsewhere (the web build, clang) they are built once.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LINE_LOOPS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LINE_LOOPS
#endif

LineWalk BeginWalk(int16_t nearLimit) {
    LineWalk w;
    SetUpTraversal(w.setup, DrawOrder);
    w.line = w.setup.firstLineOffset;
    w.n = GridSize;
    w.grid = HeightGrid;
    // The up value is aspect-scaled like every view y.
    w.upX = ViewTransform.rot[1][0];
    w.upY = ViewTransform.rotYScaled[1];
    w.upZ = ViewTransform.rot[1][2];
    w.nearLimit = nearLimit;
    w.focal = FocalLength;
    return w;
}

// The line is projected in two passes: the table reads (cells and their
// bands' heights) in a plain loop, then the arithmetic in a loop without
// branches that the compiler turns into vector code, the divisions F / d
// included.
LINE_LOOPS void ProjectNextLine(LineWalk& w, LineProjection& out) {
    const TraversalSetup s = w.setup;
    const int32_t n = w.n;
    const int32_t nearLimit = w.nearLimit;
    const int32_t focal = w.focal;

    // Each cell word with its band's height in the high half. Offsets and
    // strides are byte offsets of 16-bit cells, all even: the walk steps the
    // cell index, their halves.
    uint32_t cellAndHeight[LoadingStride];
    {
        const uint16_t* const grid = w.grid;
        int32_t index = (w.line + s.firstPointOffset) / 2;
        const int32_t indexStep = s.pointStride / 2;
        for (int32_t k = 0; k < n; ++k) {
            const uint16_t cell = grid[index];
            const uint16_t height = static_cast<uint16_t>(HeightScaleTable[cell & 0xFF]);
            cellAndHeight[k] = static_cast<uint32_t>(height) << 16 | cell;
            index += indexStep;
        }
    }

    // Point k's 16.16 position is the line start plus k steps, formed in
    // unsigned arithmetic, which wraps as WrapAdd32 does. A depth below 1
    // (never projected) is divided as 1, so that no division is by zero.
    uint32_t px = static_cast<uint32_t>(s.startX);
    uint32_t py = static_cast<uint32_t>(s.startY);
    uint32_t pz = static_cast<uint32_t>(s.startZ);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t h = Sar(static_cast<int32_t>(cellAndHeight[k]), 16);
        out.cell[k] = static_cast<uint16_t>(cellAndHeight[k]);
        const int32_t x = Wrap16Wide(Sar(static_cast<int32_t>(px), 16) + Sar(h * w.upX, 14));
        const int32_t y = Wrap16Wide(Sar(static_cast<int32_t>(py), 16) + Sar(h * w.upY, 14));
        const int32_t d = Wrap16Wide(Sar(static_cast<int32_t>(pz), 16) + Sar(h * w.upZ, 14));
        px += static_cast<uint32_t>(s.pointStepX);
        py += static_cast<uint32_t>(s.pointStepY);
        pz += static_cast<uint32_t>(s.pointStepZ);
        const bool inWindow = x >= -focal && x < focal && y >= -focal && y < focal;
        out.projected[k] = d >= nearLimit && (d >= focal || inWindow);
        const double q = static_cast<double>(focal) / static_cast<double>(d < 1 ? 1 : d);
        out.column[k] = 160 + RoundHalfEven(static_cast<double>(x) * q);
        out.row[k] = 100 - RoundHalfEven(static_cast<double>(y) * q);
    }

    w.setup.startX = WrapAdd32(s.startX, s.lineStepX);
    w.setup.startY = WrapAdd32(s.startY, s.lineStepY);
    w.setup.startZ = WrapAdd32(s.startZ, s.lineStepZ);
    w.line += s.lineStride;
}

namespace {

// The byte that points off the screen are stored to, so that the plotting
// loop has no branch.
uint8_t OffScreen = 0;

// The byte each point of the line is stored to: its pixel when it is shown,
// within the fixed screen bounds (not the clip window), else OffScreen.
// Column and row are exact here; a 16-bit column or row could wrap only for
// values far outside the screen, never into it. Compared unsigned, a negative
// row or column is beyond the bound as well.
LINE_LOOPS void PointTargets(const LineProjection& line, int32_t n, uint8_t* frame,
                             uint8_t** target) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t row = line.row[k];
        const int32_t column = line.column[k];
        const bool shown = line.projected[k] != 0 && static_cast<uint32_t>(row) < 200 &&
                           static_cast<uint32_t>(column) < 320;
        const int32_t offset = shown ? RowOffset(row) + column : 0;
        target[k] = shown ? frame + offset : &OffScreen;
    }
}

} // namespace

void DrawPoints() {
    LineWalk w = BeginWalk(PointNearLimit);
    uint8_t* const frame = FrameSegment;
    LineProjection line;
    uint8_t* target[LoadingStride];
    for (int32_t i = 0; i < w.n; ++i) {
        ProjectNextLine(w, line);
        PointTargets(line, w.n, frame, target);
        // The bytes in walk order, so that a later point wins its pixel.
        for (int32_t k = 0; k < w.n; ++k) {
            *target[k] = static_cast<uint8_t>(line.cell[k] >> 8);
        }
        // Interrupts reach the program only between frames here, so this one
        // 32-bit addition is never split by the timer handler.
        PointCount = WrapAdd32(PointCount, w.n);
    }
}
