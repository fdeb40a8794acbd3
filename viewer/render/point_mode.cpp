// Point render mode: one pixel per grid point, walked back to front.
#include "viewer/render/point_mode.h"

#include <cstring>

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/render/draw_order.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_builds.h"

LineWalk BeginWalk(int16_t nearLimit) {
    LineWalk w;
    SetUpTraversal(w.setup, Render.DrawOrder);
    w.line = w.setup.firstLineOffset;
    w.n = Terrain.GridSize;
    w.grid = Terrain.HeightGrid;
    // The up value is aspect-scaled like every view y.
    w.upX = Camera.ViewTransform.rot[1][0];
    w.upY = Camera.ViewTransform.rotYScaled[1];
    w.upZ = Camera.ViewTransform.rot[1][2];
    w.nearLimit = nearLimit;
    w.focal = Camera.FocalLength;
    return w;
}

namespace {

// The cells of a line and their bands' heights, from the cell index first
// stepping by step, for the points from k on.
void ReadCells(const uint16_t* grid, int32_t first, int32_t step, int32_t k, int32_t n,
               uint16_t* cells, int16_t* heights) {
#pragma GCC unroll 4
    for (; k < n; ++k) {
        const uint16_t cell = grid[first + k * step];
        cells[k] = cell;
        heights[k] = Terrain.HeightScaleTable[cell & 0xFF];
    }
}

// The cells of a line, from the cell index first stepping by step.
void CopyCells(const uint16_t* grid, int32_t first, int32_t step, int32_t n, uint16_t* cells) {
#pragma GCC unroll 4
    for (int32_t k = 0; k < n; ++k) {
        cells[k] = grid[first + k * step];
    }
}

#if WIDE_VECTOR_BUILDS
// With AVX-512 a line along a grid row reads its cells 32 at a time, and the
// heights from the 256-entry table held in registers. Returns how many points
// it read (whole blocks of 32); ReadCells reads the rest. A line across the
// rows is first copied into a row of its own.
using Words = WordLanes;

__attribute__((target("avx512bw"))) int32_t ReadRowCells(const uint16_t* grid, int32_t first,
                                                         int32_t step, int32_t n, uint16_t* cells,
                                                         int16_t* heights) {
    Words table[8];
    std::memcpy(table, Terrain.HeightScaleTable, sizeof table);
    const Words reverse = {31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                           15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
    int32_t k = 0;
    for (; k + 32 <= n; k += 32) {
        Words c;
        if (step > 0) {
            std::memcpy(&c, grid + first + k, sizeof c);
        } else {
            std::memcpy(&c, grid + first - k - 31, sizeof c);
            c = __builtin_shuffle(c, reverse);
        }
        const Words h = PickFromTable256(table, c & 0xFF);
        std::memcpy(cells + k, &c, sizeof c);
        std::memcpy(heights + k, &h, sizeof h);
    }
    return k;
}

bool RowCellsInRegisters() {
    static const bool yes = __builtin_cpu_supports("avx512bw");
    return yes;
}
#else
int32_t ReadRowCells(const uint16_t*, int32_t, int32_t, int32_t, uint16_t*, int16_t*) {
    return 0;
}
bool RowCellsInRegisters() {
    return false;
}
#endif

} // namespace

// The line is projected in two passes: the table reads (cells and their
// bands' heights) first, then the arithmetic in a loop without branches that
// the compiler turns into vector code, the divisions F / d included.
VECTOR_LOOPS void ProjectNextLine(LineWalk& w, LineProjection& out) {
    const TraversalSetup s = w.setup;
    const int32_t n = w.n;
    const int32_t nearLimit = w.nearLimit;
    const int32_t focal = w.focal;

    // Offsets and strides are byte offsets of 16-bit cells, all even: the
    // walk steps the cell index, their halves.
    int16_t height[LoadingStride];
    {
        const int32_t first = (w.line + s.firstPointOffset) / 2;
        const int32_t step = s.pointStride / 2;
        int32_t k = 0;
        if (RowCellsInRegisters()) {
            if (step == 1 || step == -1) {
                k = ReadRowCells(w.grid, first, step, n, out.cell, height);
            } else {
                CopyCells(w.grid, first, step, n, out.cell);
                k = ReadRowCells(out.cell, 0, 1, n, out.cell, height);
            }
        }
        ReadCells(w.grid, first, step, k, n, out.cell, height);
    }

    // Point k's 16.16 position is the line start plus k steps, formed in
    // unsigned arithmetic, which wraps as WrapAdd32 does. A depth below 1
    // (never projected) is divided as 1, so that no division is by zero.
    uint32_t px = static_cast<uint32_t>(s.startX);
    uint32_t py = static_cast<uint32_t>(s.startY);
    uint32_t pz = static_cast<uint32_t>(s.startZ);
    for (int32_t k = 0; k < n; ++k) {
        const int16_t h = height[k];
        const int32_t x = Wrap16Wide(Sar(static_cast<int32_t>(px), 16) + MulShift14(h, w.upX));
        const int32_t y = Wrap16Wide(Sar(static_cast<int32_t>(py), 16) + MulShift14(h, w.upY));
        const int32_t d = Wrap16Wide(Sar(static_cast<int32_t>(pz), 16) + MulShift14(h, w.upZ));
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

// The byte each point of the line is stored to: its pixel when it is shown,
// within the fixed screen bounds (not the clip window), else offScreen, so
// that the plotting loop has no branch.
// Column and row are exact here; a 16-bit column or row could wrap only for
// values far outside the screen, never into it. Compared unsigned, a negative
// row or column is beyond the bound as well.
VECTOR_LOOPS void PointTargets(const LineProjection& line, int32_t n, uint8_t* frame,
                               uint16_t frameOffset, uint8_t* offScreen, uint8_t** target) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t row = line.row[k];
        const int32_t column = line.column[k];
        const bool shown = line.projected[k] != 0 && static_cast<uint32_t>(row) < 200 &&
                           static_cast<uint32_t>(column) < 320;
        const int32_t offset = shown ? RowOffset(frameOffset, row) + column : 0;
        target[k] = shown ? frame + offset : offScreen;
    }
}

} // namespace

void DrawPoints(RasterTarget& raster) {
    LineWalk w = BeginWalk(PointNearLimit);
    uint8_t* const frame = raster.FrameSegment;
    const uint16_t frameOffset = raster.FrameOffset;
    uint8_t offScreen = 0;
    LineProjection line;
    uint8_t* target[LoadingStride];
    for (int32_t i = 0; i < w.n; ++i) {
        ProjectNextLine(w, line);
        PointTargets(line, w.n, frame, frameOffset, &offScreen, target);
        // The bytes in walk order, so that a later point wins its pixel.
#pragma GCC unroll 4
        for (int32_t k = 0; k < w.n; ++k) {
            *target[k] = static_cast<uint8_t>(line.cell[k] >> 8);
        }
        // Interrupts reach the program only between frames here, so this one
        // 32-bit addition is never split by the timer handler.
        Shared.PointCount = WrapAdd32(Shared.PointCount, w.n);
    }
}
