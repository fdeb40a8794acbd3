// Point render mode: one pixel per grid point, walked back to front. Which
// points of a line are shown, and where, is a vector path for every target
// (Highway, viewer/vector_targets.h) beside its plain reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/render/point_mode.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "viewer/render/line_projection-inl.h"

#include "common/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/render/layered_drawing.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/point_mode.h"
#include "viewer/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if VECTOR_TARGET_IS_PLAIN
int32_t PointPixelsLanes(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels) {
    return PointPixelsPlain(w, frameOffset, pixels);
}
#else
// The line projected a vector of points at a time (ProjectLineWith), each
// point's word and test formed in the lanes, and the words of the points
// shown packed to the front of the vector and stored whole, the next
// vector's going on where they end.
template <bool Window>
int32_t PointPixelsWith(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels) {
    const hn::ScalableTag<int32_t> di;
    alignas(64) uint16_t cells[LoadingStride];
    ReadLineCells(w, cells);
    const auto lastRow = hn::Set(di, 199);
    const auto lastColumn = hn::Set(di, 319);
    const auto offset = hn::Set(di, frameOffset);
    const auto rowBytes = hn::Set(di, 320);
    const auto low16 = hn::Set(di, 0xFFFF);
    const auto zero = hn::Zero(di);
    const auto lanes = hn::Set(di, static_cast<int32_t>(hn::Lanes(di)));
    // n - 1 - k for each point k of the vector: negative past the line's end.
    auto left = hn::Sub(hn::Set(di, w.n - 1), hn::Iota(di, 0));
    int32_t* const words = reinterpret_cast<int32_t*>(pixels);
    int32_t count = 0;
    const auto focal = hn::Set(di, w.focal);
    const auto halfWidth = hn::Set(di, 161);
    const auto halfHeight = hn::Set(di, 101);
    ProjectLineWith<Window>(
        di, w, cells, [&](int32_t, auto cell, auto x, auto y, auto depth, auto projected) {
            const auto inLine = left;
            left = hn::Sub(left, lanes);
            // A point whose |x| F or |y| F passes 161 d or 101 d lies well
            // beyond the screen: when every point of the vector lies so, or is
            // not projected, no division is needed (x, y and F hold 16 bits, d
            // up to 32,767, so the products are exact).
            const auto fx = hn::Abs(hn::Mul(x, focal));
            const auto fy = hn::Abs(hn::Mul(y, focal));
            const auto near = hn::And(hn::Lt(fx, hn::Mul(depth, halfWidth)),
                                      hn::Lt(fy, hn::Mul(depth, halfHeight)));
            if (hn::AllFalse(di, hn::And(projected, near))) {
                return;
            }
            hn::Vec<decltype(di)> column;
            hn::Vec<decltype(di)> row;
            DivideLanes(di, w, x, y, depth, column, row);
            // Negative in a point beyond the screen's bounds or the line's end:
            // the sign of row, column, 199 - row, 319 - column or inLine.
            const auto beyond = hn::Or(hn::Or(hn::Or(row, column), inLine),
                                       hn::Or(hn::Sub(lastRow, row), hn::Sub(lastColumn, column)));
            const auto shown = hn::AndNot(hn::Lt(beyond, zero), projected);
            const auto at =
                hn::Add(hn::And(hn::Add(offset, hn::Mul(row, rowBytes)), low16), column);
            const auto word = hn::Or(hn::ShiftLeft<8>(at), hn::ShiftRight<8>(cell));
            hn::StoreU(PackLanes(di, word, shown), di, words + count);
            count += static_cast<int32_t>(hn::CountTrue(di, shown));
        });
    return count;
}

int32_t PointPixelsLanes(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels) {
    return PointsNeedNoWindow(w) ? PointPixelsWith<false>(w, frameOffset, pixels)
                                 : PointPixelsWith<true>(w, frameOffset, pixels);
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(PointPixelsLanes);
} // namespace vector_paths

// The line projected as ProjectNextLine projects it (ViewLinePointsPlain,
// then the quotients looked up) and the words formed, in loops without
// branches that the compiler turns into vector code; last the words of the
// points shown are packed to the front. Column and row are exact here, and a
// 16-bit column or row could wrap only for values far outside the screen,
// never into it. Compared unsigned, a negative row or column is beyond the
// bound as well.
int32_t PointPixelsPlain(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels) {
    const int32_t n = w.n;
    LineViews views;
    ViewLinePointsPlain(w, views, !PointsNeedNoWindow(w));
    uint32_t words[LoadingStride];
    int32_t shown[LoadingStride];
    for (int32_t k = 0; k < n; ++k) {
        const double q = w.quotients[views.depth[k]];
        const int32_t column = 160 + RoundHalfEven(static_cast<double>(views.x[k]) * q);
        const int32_t row = 100 - RoundHalfEven(static_cast<double>(views.y[k]) * q);
        shown[k] = views.projected[k] & (static_cast<uint32_t>(row) < 200) &
                   (static_cast<uint32_t>(column) < 320);
        words[k] = (RowOffset(frameOffset, row) + static_cast<uint32_t>(column)) << 8 |
                   static_cast<uint32_t>(views.cell[k] >> 8);
    }
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
        pixels[count] = words[k];
        count += shown[k];
    }
    return count;
}

int32_t PointPixels(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels) {
    using namespace vector_paths; // the vector path of the target chosen
    return HWY_DYNAMIC_DISPATCH(PointPixelsLanes)(w, frameOffset, pixels);
}

namespace {

// Lines first..end - 1 of the walk w (at line 0), with the coverage marked
// where the target keeps one.
void DrawPointRange(RasterTarget& raster, VertexRows&, const LineWalk& walk, int32_t first,
                    int32_t end) {
    LineWalk w = walk;
    MoveWalk(w, first);
    uint8_t* const frame = raster.FrameSegment;
    uint8_t* const coverage = raster.CoverageSegment;
    uint32_t pixels[PointPixelWords];
    for (int32_t i = first; i < end; ++i) {
        // A line wholly nearer than the near limit shows no point.
        const int32_t shown = LineWhollyNear(w) ? 0 : PointPixels(w, raster.FrameOffset, pixels);
        MoveWalk(w, 1);
        // The bytes in walk order, so that a later point wins its pixel.
        if (coverage == nullptr) {
#pragma GCC unroll 4
            for (int32_t k = 0; k < shown; ++k) {
                frame[pixels[k] >> 8] = static_cast<uint8_t>(pixels[k]);
            }
        } else {
            for (int32_t k = 0; k < shown; ++k) {
                frame[pixels[k] >> 8] = static_cast<uint8_t>(pixels[k]);
                coverage[pixels[k] >> 8] = 0xFF;
            }
        }
    }
}

} // namespace

void DrawPoints(RasterTarget& raster) {
    const LineWalk w = BeginWalk(PointNearLimit);
    VertexRows unused;
    DrawInLayers(raster, unused, w, 0, w.n, Render.DrawThreads, DrawPointRange);
    // Interrupts reach the program only between frames here, so this one
    // 32-bit addition is never split by the timer handler.
    Shared.PointCount = WrapAdd32(Shared.PointCount, w.n * w.n);
}

#endif // HWY_ONCE
