// The line walk of both renderers and the projection of a line's points: a
// vector path for every target (Highway, viewer/vector_targets.h; its steps
// in line_projection-inl.h) and its plain reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/render/line_projection.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <climits>

#include "viewer/render/line_projection-inl.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/render/line_projection.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {

#if VECTOR_TARGET_IS_PLAIN
void ProjectLineLanes(const LineWalk& w, LineProjection& out) {
    ProjectLinePointsPlain(w, out);
}
#else
// The plain reference's steps a vector of points at a time (ProjectLineWith).
void ProjectLineLanes(const LineWalk& w, LineProjection& out) {
    const hn::ScalableTag<int32_t> di;
    ReadLineCells(w, out.cell);
    ProjectLineWith(
        di, w, out.cell, [&](int32_t k, auto, auto x, auto y, auto depth, auto projected) {
            hn::Vec<decltype(di)> column;
            hn::Vec<decltype(di)> row;
            DivideLanes(di, w, x, y, depth, column, row);
            hn::StoreU(hn::IfThenElseZero(projected, hn::Set(di, 1)), di, out.projected + k);
            hn::StoreU(column, di, out.column + k);
            hn::StoreU(row, di, out.row + k);
        });
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(ProjectLineLanes);
} // namespace vector_paths

namespace {

// The quotients F / d of one focal length F for every depth d from 1 to
// 32,767 (entry d): the divisions of the line projection, made once for each
// F (0: none made yet). Only a function of F, not the program's state.
struct QuotientTable {
    int16_t focal = 0;
    double byDepth[32768] = {};
};

QuotientTable Quotients;

} // namespace

void TakeWalkTables(LineWalk& w) {
    w.depthLow = 0;
    w.depthHigh = 0;
    for (int32_t b = 0; b < 256; ++b) {
        w.heights[b] = Terrain.HeightScaleTable[b];
        const int32_t depth = MulShift14(Terrain.HeightScaleTable[b], w.upZ);
        w.depthLow = b == 0 ? depth : std::min(w.depthLow, depth);
        w.depthHigh = b == 0 ? depth : std::max(w.depthHigh, depth);
    }
    if (Quotients.focal != w.focal) {
        const double focal = w.focal;
        for (int32_t d = 1; d < 32768; ++d) {
            Quotients.byDepth[d] = focal / static_cast<double>(d);
        }
        Quotients.focal = w.focal;
    }
    w.quotients = Quotients.byDepth;
}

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
    TakeWalkTables(w);
    return w;
}

void LookUpHeights(const LineWalk& w, int16_t* heights) {
    // The count and the table in locals: the stores could alias the walk.
    const int32_t n = w.n;
    const int32_t* const table = w.heights;
    const uint16_t* const cells = w.grid + (w.line + w.setup.firstPointOffset) / 2;
    const int32_t step = w.setup.pointStride / 2;
#pragma GCC unroll 4
    for (int32_t k = 0; k < n; ++k) {
        heights[k] = static_cast<int16_t>(table[cells[k * step] & 0xFF]);
    }
}

void MoveWalk(LineWalk& w, int32_t lines) {
    const uint32_t count = static_cast<uint32_t>(lines);
    auto move = [count](int32_t start, int32_t step) {
        return static_cast<int32_t>(static_cast<uint32_t>(start) +
                                    count * static_cast<uint32_t>(step));
    };
    w.setup.startX = move(w.setup.startX, w.setup.lineStepX);
    w.setup.startY = move(w.setup.startY, w.setup.lineStepY);
    w.setup.startZ = move(w.setup.startZ, w.setup.lineStepZ);
    w.line += lines * w.setup.lineStride;
}

bool LineWhollyNear(const LineWalk& w) {
    const int64_t first = w.setup.startZ;
    const int64_t last = first + int64_t{w.n - 1} * w.setup.pointStepZ;
    if (std::min(first, last) < INT32_MIN || std::max(first, last) > INT32_MAX) {
        return false;
    }
    // The depths' integer parts round down, so they too run between those
    // of the ends.
    const int32_t deepest = Sar(static_cast<int32_t>(std::max(first, last)), 16) + w.depthHigh;
    const int32_t shallowest = Sar(static_cast<int32_t>(std::min(first, last)), 16) + w.depthLow;
    return deepest < w.nearLimit && shallowest >= -32768;
}

// The table reads (cells and their bands' heights) first, then the
// arithmetic in a loop without branches.
namespace {

template <bool Window> void ViewPointsPlain(const LineWalk& w, LineViews& views) {
    const TraversalSetup& s = w.setup;
    const int32_t n = w.n;
    const int32_t nearLimit = w.nearLimit;
    const int32_t focal = w.focal;

    // Offsets and strides are byte offsets of 16-bit cells, all even: the
    // walk steps the cell index, their halves.
    const uint16_t* const cells = w.grid + (w.line + s.firstPointOffset) / 2;
    const int32_t step = s.pointStride / 2;
    for (int32_t k = 0; k < n; ++k) {
        views.cell[k] = cells[k * step];
    }
    int16_t heights[LoadingStride];
    LookUpHeights(w, heights);

    // Point k's 16.16 position is the line start plus k steps, formed in
    // unsigned arithmetic, which wraps as WrapAdd32 does. The tests are
    // formed with & and |, so that the loop has no branch.
    uint32_t px = static_cast<uint32_t>(s.startX);
    uint32_t py = static_cast<uint32_t>(s.startY);
    uint32_t pz = static_cast<uint32_t>(s.startZ);
    for (int32_t k = 0; k < n; ++k) {
        const int16_t h = heights[k];
        const int32_t x = Wrap16Wide(Sar(static_cast<int32_t>(px), 16) + MulShift14(h, w.upX));
        const int32_t y = Wrap16Wide(Sar(static_cast<int32_t>(py), 16) + MulShift14(h, w.upY));
        const int32_t d = Wrap16Wide(Sar(static_cast<int32_t>(pz), 16) + MulShift14(h, w.upZ));
        px += static_cast<uint32_t>(s.pointStepX);
        py += static_cast<uint32_t>(s.pointStepY);
        pz += static_cast<uint32_t>(s.pointStepZ);
        if constexpr (Window) {
            const int32_t inWindow = (x >= -focal) & (x < focal) & (y >= -focal) & (y < focal);
            views.projected[k] = (d >= nearLimit) & ((d >= focal) | inWindow);
        } else {
            views.projected[k] = d >= nearLimit;
        }
        views.x[k] = x;
        views.y[k] = y;
        views.depth[k] = d < 1 ? 1 : d;
    }
}

} // namespace

void ViewLinePointsPlain(const LineWalk& w, LineViews& views, bool window) {
    if (window) {
        ViewPointsPlain<true>(w, views);
    } else {
        ViewPointsPlain<false>(w, views);
    }
}

// Then the divisions F / d (looked up: the same quotients) and the rounding.
void ProjectLinePointsPlain(const LineWalk& w, LineProjection& out) {
    LineViews views;
    ViewLinePointsPlain(w, views);
    for (int32_t k = 0; k < w.n; ++k) {
        const double q = w.quotients[views.depth[k]];
        out.cell[k] = views.cell[k];
        out.projected[k] = views.projected[k];
        out.column[k] = 160 + RoundHalfEven(static_cast<double>(views.x[k]) * q);
        out.row[k] = 100 - RoundHalfEven(static_cast<double>(views.y[k]) * q);
    }
}

void ProjectLinePoints(const LineWalk& w, LineProjection& out) {
    using namespace vector_paths; // the vector path of the target chosen
    HWY_DYNAMIC_DISPATCH(ProjectLineLanes)(w, out);
}

void ProjectNextLine(LineWalk& w, LineProjection& out) {
    ProjectLinePoints(w, out);
    MoveWalk(w, 1);
}

#endif // HWY_ONCE
