// The projection of a line's points a vector at a time, for the vector paths
// of both renderers: included once per target (Highway's per-target header
// guard), inside no namespace.
#if defined(VIEWER_RENDER_LINE_PROJECTION_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VIEWER_RENDER_LINE_PROJECTION_INL_H_
#undef VIEWER_RENDER_LINE_PROJECTION_INL_H_
#else
#define VIEWER_RENDER_LINE_PROJECTION_INL_H_
#endif

#include <hwy/highway.h>

#include "viewer/arith_lanes-inl.h"

#include "viewer/render/line_projection.h"
#include "viewer/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// (The scalar target runs the plain references instead.)
#if !VECTOR_TARGET_IS_PLAIN

// The cells of the walk's current line into cells, in walk order: a line
// along a grid row a vector at a time (reversed when the walk runs
// backwards), any other a cell at a time. The entries from N to the next
// whole vector of 16-bit lanes hold 0 (cells of band 0).
HWY_INLINE void ReadLineCells(const LineWalk& w, uint16_t* cells) {
    const hn::ScalableTag<uint16_t> d;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const int32_t n = w.n;
    const int32_t first = (w.line + w.setup.firstPointOffset) / 2;
    const int32_t step = w.setup.pointStride / 2;
    int32_t k = 0;
    if (step == 1) {
        for (; k + lanes <= n; k += lanes) {
            hn::StoreU(hn::LoadU(d, w.grid + first + k), d, cells + k);
        }
    } else if (step == -1) {
        for (; k + lanes <= n; k += lanes) {
            hn::StoreU(hn::Reverse(d, hn::LoadU(d, w.grid + first - k - (lanes - 1))), d,
                       cells + k);
        }
    }
    for (; k < n; ++k) {
        cells[k] = w.grid[first + k * step];
    }
    for (; k % lanes != 0; ++k) {
        cells[k] = 0;
    }
}

// The columns 160 + x * (F / d) and rows 100 - y * (F / d) of a vector of
// points (depths d at least 1), rounded halves to even. The quotients F / d
// are the walk's (LineWalk::quotients) where the lanes hold two doubles:
// looked up, they cost less than two divisions; wider lanes divide. The
// rounding is RoundHalfEven's with 160 or 100 put into the shifter: the sum
// rounds as the product alone would (both are even), and its low 32 bits,
// the even 32-bit lanes, are the column or the row.
#if HWY_HAVE_FLOAT64
template <class DI>
HWY_INLINE void DivideLanes(DI di, const LineWalk& w, hn::Vec<DI> x, hn::Vec<DI> y,
                            hn::Vec<DI> depth, hn::Vec<DI>& column, hn::Vec<DI>& row) {
    const hn::Half<DI> dh;
    const hn::Rebind<double, decltype(dh)> dd;
#if HWY_MAX_BYTES > 16
    const auto focal = hn::Set(dd, static_cast<double>(w.focal));
    const auto qLow = hn::Div(focal, hn::PromoteTo(dd, hn::LowerHalf(dh, depth)));
    const auto qHigh = hn::Div(focal, hn::PromoteTo(dd, hn::UpperHalf(dh, depth)));
#else
    const hn::Rebind<int64_t, decltype(dh)> d64;
    const auto qLow =
        hn::GatherIndex(dd, w.quotients, hn::PromoteTo(d64, hn::LowerHalf(dh, depth)));
    const auto qHigh =
        hn::GatherIndex(dd, w.quotients, hn::PromoteTo(d64, hn::UpperHalf(dh, depth)));
#endif
    const auto columnShifter = hn::Set(dd, RoundingShifter + 160.0);
    const auto rowShifter = hn::Set(dd, RoundingShifter + 100.0);
    auto scaled = [&](hn::Vec<DI> v, auto q, auto half) {
        return hn::Mul(hn::PromoteTo(dd, half(dh, v)), q);
    };
    auto lower = [](auto d, auto v) { return hn::LowerHalf(d, v); };
    auto upper = [](auto d, auto v) { return hn::UpperHalf(d, v); };
    column = hn::ConcatEven(di, hn::BitCast(di, hn::Add(scaled(x, qHigh, upper), columnShifter)),
                            hn::BitCast(di, hn::Add(scaled(x, qLow, lower), columnShifter)));
    row = hn::ConcatEven(di, hn::BitCast(di, hn::Sub(rowShifter, scaled(y, qHigh, upper))),
                         hn::BitCast(di, hn::Sub(rowShifter, scaled(y, qLow, lower))));
}
#else
// Lanes that hold no doubles (SIMD128 in this Highway): the plain reference's
// steps on the lanes, which the compiler builds with the target's own
// instructions.
template <class DI>
HWY_INLINE void DivideLanes(DI di, const LineWalk& w, hn::Vec<DI> x, hn::Vec<DI> y,
                            hn::Vec<DI> depth, hn::Vec<DI>& column, hn::Vec<DI>& row) {
    constexpr size_t MaxLanes = HWY_MAX_BYTES / sizeof(int32_t);
    alignas(HWY_MAX_BYTES) int32_t xs[MaxLanes];
    alignas(HWY_MAX_BYTES) int32_t ys[MaxLanes];
    alignas(HWY_MAX_BYTES) int32_t depths[MaxLanes];
    hn::Store(x, di, xs);
    hn::Store(y, di, ys);
    hn::Store(depth, di, depths);
    for (size_t i = 0; i < hn::Lanes(di); ++i) {
        const double q = w.quotients[depths[i]];
        xs[i] = 160 + RoundHalfEven(static_cast<double>(xs[i]) * q);
        ys[i] = 100 - RoundHalfEven(static_cast<double>(ys[i]) * q);
    }
    column = hn::Load(di, xs);
    row = hn::Load(di, ys);
}
#endif

// The points of the walk's current line a vector of 32-bit lanes at a time,
// as the plain reference projects them, from its cells (ReadLineCells): for
// each vector of points from k on, take(k, cells, x, y, depth, projected)
// gets their cells, view coordinates x and y, their depths (at least 1) and
// whether each is projected; DivideLanes with the depths gives their columns
// and rows. Without the window (Window false) a point is projected whenever
// its depth reaches the near limit: for point mode, which needs only the
// points on the screen, at focal lengths where the window leaves out none of
// them (PointsNeedNoWindow, point_mode.h).
template <bool Window = true, class DI, class Take>
HWY_INLINE void ProjectLineWith(DI di, const LineWalk& w, const uint16_t* cells, Take&& take) {
    const hn::Rebind<uint16_t, DI> d16;
    const hn::Rebind<int16_t, DI> d16s;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(di));
    const TraversalSetup& s = w.setup;
    const auto upX = hn::Set(di, w.upX);
    const auto upY = hn::Set(di, w.upY);
    const auto upZ = hn::Set(di, w.upZ);
    const auto focal = hn::Set(di, w.focal);
    const auto belowFocal = hn::Set(di, -w.focal - 1);
    const auto belowNear = hn::Set(di, w.nearLimit - 1);
    const auto one = hn::Set(di, 1);
    // Point k's 16.16 position is the line start plus k steps, wrapping in
    // 32 bits as the plain reference's additions do.
    const auto iota = hn::Iota(di, 0);
    auto px = hn::Add(hn::Set(di, s.startX), hn::Mul(iota, hn::Set(di, s.pointStepX)));
    auto py = hn::Add(hn::Set(di, s.startY), hn::Mul(iota, hn::Set(di, s.pointStepY)));
    auto pz = hn::Add(hn::Set(di, s.startZ), hn::Mul(iota, hn::Set(di, s.pointStepZ)));
    auto steps = [lanes](int32_t step) {
        return static_cast<int32_t>(static_cast<uint32_t>(step) * static_cast<uint32_t>(lanes));
    };
    const auto stepX = hn::Set(di, steps(s.pointStepX));
    const auto stepY = hn::Set(di, steps(s.pointStepY));
    const auto stepZ = hn::Set(di, steps(s.pointStepZ));
    // The heights of the cells' bands, one look-up at a time: fewer cycles
    // than a gather takes on the processors at hand.
    alignas(64) int16_t heights[LoadingStride];
    LookUpHeights(w, heights);
    // The lanes past the line's end (of cells of band 0) stand at height 0.
    for (int32_t k = w.n; k % lanes != 0; ++k) {
        heights[k] = 0;
    }
    for (int32_t k = 0; k < w.n; k += lanes) {
        const auto cell = hn::PromoteTo(di, hn::LoadU(d16, cells + k));
        const auto h = hn::PromoteTo(di, hn::LoadU(d16s, heights + k));
        const auto x = Wrap16Lanes(hn::Add(hn::ShiftRight<16>(px), MulShift14Lanes(h, upX)));
        const auto y = Wrap16Lanes(hn::Add(hn::ShiftRight<16>(py), MulShift14Lanes(h, upY)));
        const auto d = Wrap16Lanes(hn::Add(hn::ShiftRight<16>(pz), MulShift14Lanes(h, upZ)));
        px = hn::Add(px, stepX);
        py = hn::Add(py, stepY);
        pz = hn::Add(pz, stepZ);
        auto projected = hn::Gt(d, belowNear);
        if constexpr (Window) {
            const auto inWindow = hn::And(hn::And(hn::Gt(x, belowFocal), hn::Lt(x, focal)),
                                          hn::And(hn::Gt(y, belowFocal), hn::Lt(y, focal)));
            projected = hn::And(projected, hn::Or(hn::Gt(d, hn::Sub(focal, one)), inWindow));
        }
        // A depth below 1 (never projected) is divided as 1, so that no
        // division is by zero and no lane holds a NaN.
        take(k, cell, x, y, hn::Max(d, one), projected);
    }
}

#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
