// Surface mode's line projection and cell classification: a vector path for
// every target (Highway, viewer/vector_targets.h; the projection's steps in
// line_projection-inl.h) beside each plain reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/render/surface_lines.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "viewer/render/line_projection-inl.h"

#include <algorithm>

#include "common/arith.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/surface_lines.h"
#include "viewer/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if VECTOR_TARGET_IS_PLAIN
void ViewSurfaceLineLanes(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v) {
    ViewSurfaceLinePlain(w, tests, v);
}
void FinishSurfaceLineLanes(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                            ProjectedLine& line) {
    FinishSurfaceLinePlain(w, v, from, to, line);
}
int32_t ClassifyCellsLanes(const ClipWindowRecord&, const ProjectedLine&, const ProjectedLine&,
                           const uint16_t*, uint16_t, int32_t from, int32_t, CellLine&) {
    return from;
}
CellSpan CellsThatMayShowLanes(const SurfaceLineViews& P, const SurfaceLineViews& Q,
                               int32_t cells) {
    return CellsThatMayShowPlain(P, Q, cells);
}
#else
// The plain reference's first steps a vector of points at a time
// (ProjectLineWith), and the sides each point lies beyond.
void ViewSurfaceLineLanes(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<uint8_t, decltype(di)> d8;
    LineViews& views = v.views;
    ReadLineCells(w, views.cell);
    const auto focal = hn::Set(di, tests.focal);
    const auto left = hn::Set(di, tests.left);
    const auto right = hn::Set(di, tests.right);
    const auto top = hn::Set(di, tests.top);
    const auto bottom = hn::Set(di, tests.bottom);
    const auto sides = hn::Set(di, tests.sides);
    const auto every = hn::Set(di, BeyondEverySide);
    auto side = [&di](auto beyond, BeyondSide bit) {
        return hn::IfThenElseZero(beyond, hn::Set(di, bit));
    };
    ProjectLineWith(
        di, w, views.cell, [&](int32_t k, auto, auto x, auto y, auto depth, auto projected) {
            hn::StoreU(x, di, views.x + k);
            hn::StoreU(y, di, views.y + k);
            hn::StoreU(depth, di, views.depth + k);
            hn::StoreU(hn::IfThenElseZero(projected, hn::Set(di, 1)), di, views.projected + k);
            const auto xf = hn::Mul(x, focal);
            const auto yf = hn::Mul(y, focal);
            const auto beyond =
                hn::And(hn::Or(hn::Or(side(hn::Lt(xf, hn::Mul(left, depth)), BeyondLeft),
                                      side(hn::Gt(xf, hn::Mul(right, depth)), BeyondRight)),
                               hn::Or(side(hn::Gt(yf, hn::Mul(top, depth)), BeyondTop),
                                      side(hn::Lt(yf, hn::Mul(bottom, depth)), BeyondBottom))),
                        sides);
            hn::StoreU(hn::DemoteTo(d8, hn::IfThenElse(projected, beyond, every)), d8,
                       v.beyond + k);
        });
}

// The plain reference's last steps a vector of points at a time; a vector of
// points none of which is projected is not divided.
void FinishSurfaceLineLanes(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                            ProjectedLine& line) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<int16_t, decltype(di)> d16;
    const hn::ScalableTag<uint16_t> du;
    const LineViews& views = v.views;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(di));
    const int32_t wide = static_cast<int32_t>(hn::Lanes(du));
    // The colour in both bytes: the cell's high byte copied to its low one.
    for (int32_t k = 0; k < w.n; k += wide) {
        const auto cell = hn::LoadU(du, views.cell + k);
        hn::StoreU(hn::Or(hn::ShiftRight<8>(cell), hn::And(cell, hn::Set(du, 0xFF00))), du,
                   line.color + k);
    }
    const auto zero = hn::Zero(di);
    const auto nearCode = hn::Set(di, 16);
    for (int32_t k = 0; k < w.n; k += lanes) {
        const auto projected = hn::Ne(hn::LoadU(di, views.projected + k), zero);
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(projected, hn::Set(di, 3), nearCode)), d16,
                   line.clipCode + k);
    }
    const auto limit = hn::Set(di, ScreenLimit);
    const auto lowLimit = hn::Set(di, -ScreenLimit);
    const auto lastColumn = hn::Set(di, 319);
    const auto lastRow = hn::Set(di, 199);
    const auto one = hn::Set(di, 1);
    const auto two = hn::Set(di, 2);
    for (int32_t k = from - from % lanes; k < to; k += lanes) {
        const auto projected = hn::Ne(hn::LoadU(di, views.projected + k), zero);
        hn::Vec<decltype(di)> column = zero;
        hn::Vec<decltype(di)> row = zero;
        if (!hn::AllFalse(di, projected)) {
            DivideLanes(di, w, hn::LoadU(di, views.x + k), hn::LoadU(di, views.y + k),
                        hn::LoadU(di, views.depth + k), column, row);
        }
        const auto sx = hn::Min(hn::Max(column, lowLimit), limit);
        const auto sy = hn::Min(hn::Max(row, lowLimit), limit);
        const auto code =
            hn::Add(hn::IfThenElseZero(hn::Or(hn::Lt(sy, zero), hn::Gt(sy, lastRow)), two),
                    hn::IfThenElseZero(hn::Or(hn::Lt(sx, zero), hn::Gt(sx, lastColumn)), one));
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(projected, code, nearCode)), d16,
                   line.clipCode + k);
        hn::StoreU(hn::DemoteTo(d16, sx), d16, line.screenX + k);
        hn::StoreU(hn::DemoteTo(d16, sy), d16, line.screenY + k);
    }
    // What the cells' vector path reads past the line's end: points of band
    // 0 off screen, never drawn.
    if (to == w.n) {
        for (int32_t k = w.n; k < std::min(w.n + 64, ProjectedLinePoints); ++k) {
            line.clipCode[k] = 3;
            line.color[k] = 0;
            line.screenX[k] = -1;
            line.screenY[k] = -1;
        }
    }
}

// The plain reference's tests a vector of cells at a time, in 8-bit lanes:
// the first vector with a cell that may show from the start, the last from
// the end, the last with a cell that sets the draw colour from the end.
CellSpan CellsThatMayShowLanes(const SurfaceLineViews& P, const SurfaceLineViews& Q,
                               int32_t cells) {
    const hn::ScalableTag<int8_t> d;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    auto load = [&d](const uint8_t* at) {
        return hn::LoadU(d, reinterpret_cast<const int8_t*>(at));
    };
    const auto zero = hn::Zero(d);
    const auto one = hn::Set(d, 1);
    const auto every = hn::Set(d, BeyondEverySide);
    // The cells k.. of the vector at k that may show, and those that set the
    // draw colour (at most one corner not projected: beyond every side).
    // The cells' lanes of the vector at k (FirstN takes no count beyond the
    // lanes: for bytes it would wrap).
    auto inLine = [&](int32_t k) {
        return hn::FirstN(d, static_cast<size_t>(std::min(cells - k, lanes)));
    };
    auto shows = [&](int32_t k) {
        const auto shared = hn::And(hn::And(load(P.beyond + k), load(Q.beyond + k)),
                                    hn::And(load(Q.beyond + k + 1), load(P.beyond + k + 1)));
        return hn::And(hn::Eq(shared, zero), inLine(k));
    };
    auto setsColor = [&](int32_t k) {
        auto near = [&](const uint8_t* at) {
            return hn::IfThenElseZero(hn::Eq(load(at), every), one);
        };
        const auto count = hn::Add(hn::Add(near(P.beyond + k), near(Q.beyond + k)),
                                   hn::Add(near(Q.beyond + k + 1), near(P.beyond + k + 1)));
        return hn::And(hn::Lt(count, hn::Set(d, 2)), inLine(k));
    };
    // The last lane of a mask that is set.
    auto lastOf = [&d, lanes](auto mask) {
        alignas(64) int8_t set[64];
        hn::StoreU(hn::VecFromMask(d, mask), d, set);
        int32_t lane = lanes - 1;
        while (set[lane] == 0) {
            --lane;
        }
        return lane;
    };
    const int32_t lastVector = (cells - 1) - (cells - 1) % lanes;
    CellSpan span = {0, 0, -1};
    for (int32_t k = lastVector; k >= 0; k -= lanes) {
        const auto mask = setsColor(k);
        if (!hn::AllFalse(d, mask)) {
            span.lastColor = k + lastOf(mask);
            break;
        }
    }
    for (int32_t k = 0; k < cells; k += lanes) {
        const auto mask = shows(k);
        if (!hn::AllFalse(d, mask)) {
            span.first = k + static_cast<int32_t>(hn::FindFirstTrue(d, mask));
            break;
        }
    }
    for (int32_t k = lastVector; k + lanes > span.first; k -= lanes) {
        const auto mask = shows(k);
        if (!hn::AllFalse(d, mask)) {
            span.end = k + lastOf(mask) + 1;
            break;
        }
    }
    span.first = std::min(span.first, span.end);
    return span;
}

// The plain reference's tests a vector of cells at a time, in 16-bit lanes,
// from the whole vector the first cell asked for is in, the last reaching
// past the cells asked for (into entries of no
// meaning, or past the line's end into what FinishSurfaceLineLanes leaves
// there); returns the end of the cells it did.
int32_t ClassifyCellsLanes(const ClipWindowRecord& window, const ProjectedLine& P,
                           const ProjectedLine& Q, const uint16_t* colors, uint16_t hidden,
                           int32_t from, int32_t count, CellLine& cells) {
    const hn::ScalableTag<int16_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const auto zero = hn::Zero(d);
    const auto one = hn::Set(d, 1);
    const auto four = hn::Set(d, 4);
    const auto xmin = hn::Set(d, window.xmin);
    const auto xmax = hn::Set(d, window.xmax);
    const auto ymin = hn::Set(d, window.ymin);
    const auto ymax = hn::Set(d, window.ymax);
    const auto hiddenColor = hn::Set(du, hidden);
    auto kindOf = [&](CellKind kind) { return hn::Set(d, static_cast<int16_t>(kind)); };
    auto place = [&](auto x, auto y, auto minx, auto miny) {
        return hn::Add(hn::Sub(x, minx), hn::Mul(hn::Sub(y, miny), four));
    };
    for (int32_t k = from - from % lanes; k < count; k += lanes) {
        const auto s =
            hn::Add(hn::Add(hn::LoadU(d, P.clipCode + k), hn::LoadU(d, Q.clipCode + k)),
                    hn::Add(hn::LoadU(d, Q.clipCode + k + 1), hn::LoadU(d, P.clipCode + k + 1)));
        const auto x1 = hn::LoadU(d, P.screenX + k);
        const auto y1 = hn::LoadU(d, P.screenY + k);
        const auto x2 = hn::LoadU(d, Q.screenX + k);
        const auto y2 = hn::LoadU(d, Q.screenY + k);
        const auto x3 = hn::LoadU(d, Q.screenX + k + 1);
        const auto y3 = hn::LoadU(d, Q.screenY + k + 1);
        const auto x4 = hn::LoadU(d, P.screenX + k + 1);
        const auto y4 = hn::LoadU(d, P.screenY + k + 1);
        const auto minx = hn::Min(hn::Min(x1, x2), hn::Min(x3, x4));
        const auto maxx = hn::Max(hn::Max(x1, x2), hn::Max(x3, x4));
        const auto miny = hn::Min(hn::Min(y1, y2), hn::Min(y3, y4));
        const auto maxy = hn::Max(hn::Max(y1, y2), hn::Max(y3, y4));
        const auto w = hn::Sub(maxx, minx);
        const auto h = hn::Sub(maxy, miny);

        const auto onScreen = hn::Eq(s, zero);
        const auto tiny = hn::And(hn::Lt(w, hn::Set(d, 2)), hn::Lt(h, hn::Set(d, 2)));
        const auto inside = hn::And(hn::And(hn::Gt(minx, xmin), hn::Lt(maxx, xmax)),
                                    hn::And(hn::Gt(miny, ymin), hn::Lt(maxy, ymax)));
        const auto small = hn::And(hn::And(hn::Lt(w, four), hn::Lt(h, four)), inside);
        const auto beside = hn::Or(hn::Or(hn::Gt(minx, xmax), hn::Lt(maxx, xmin)),
                                   hn::Or(hn::Lt(maxy, ymin), hn::Gt(miny, ymax)));
        const auto someOff = hn::And(hn::Gt(s, zero), hn::Lt(s, hn::Set(d, 12)));
        const auto oneNear = hn::And(hn::Gt(s, hn::Set(d, 15)), hn::Lt(s, hn::Set(d, 32)));
        const auto isHidden = hn::RebindMask(d, hn::Eq(hn::LoadU(du, colors + k), hiddenColor));

        auto kind = kindOf(CellLeftOut);
        kind = hn::IfThenElse(
            onScreen,
            hn::IfThenElse(tiny, kindOf(CellPixel),
                           hn::IfThenElse(small, kindOf(CellSmall), kindOf(CellQuad))),
            kind);
        kind = hn::IfThenElse(
            someOff, hn::IfThenElse(beside, kindOf(CellBeside), kindOf(CellClipped)), kind);
        kind = hn::IfThenElse(oneNear, kindOf(CellTriangle), kind);
        kind = hn::IfThenElse(isHidden, kindOf(CellLeftOut), kind);
        hn::StoreU(hn::DemoteTo(d8, kind), d8, cells.kind + k);
        hn::StoreU(hn::DemoteTo(d8, hn::IfThenElseZero(hn::Lt(s, hn::Set(d, 32)), one)), d8,
                   cells.setsColor + k);
        hn::StoreU(minx, d, cells.minx + k);
        hn::StoreU(maxx, d, cells.maxx + k);
        hn::StoreU(miny, d, cells.miny + k);
        hn::StoreU(maxy, d, cells.maxy + k);
        const auto index =
            hn::Add(hn::Add(place(x1, y1, minx, miny), hn::ShiftLeft<4>(place(x2, y2, minx, miny))),
                    hn::Add(hn::ShiftLeft<8>(place(x3, y3, minx, miny)),
                            hn::ShiftLeft<12>(place(x4, y4, minx, miny))));
        hn::StoreU(hn::BitCast(du, index), du, cells.pattern + k);
    }
    return count;
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(ViewSurfaceLineLanes);
HWY_EXPORT(FinishSurfaceLineLanes);
HWY_EXPORT(ClassifyCellsLanes);
HWY_EXPORT(CellsThatMayShowLanes);
} // namespace vector_paths

int16_t LimitScreen(int32_t v) {
    return Wrap16(std::clamp(v, -ScreenLimit, ScreenLimit));
}

// A side is tested only where the screen's and the window's edge lie well
// inside LimitScreen's range: then a point beyond it stays beyond it when
// limited. The products x F and side d stay inside 31 bits, as |x| and d
// are at most 32,768 and each side's factor below 16,000.
BeyondTests BeyondTestsFor(const ClipWindowRecord& window, int16_t focal) {
    constexpr int32_t Far = 15000;
    const int32_t left = std::min<int32_t>(0, window.xmin);
    const int32_t right = std::max<int32_t>(319, window.xmax);
    const int32_t top = std::min<int32_t>(0, window.ymin);
    const int32_t bottom = std::max<int32_t>(199, window.ymax);
    BeyondTests tests = {focal, left - 161, right - 159, 101 - top, 99 - bottom, 0};
    if (focal > 0) {
        tests.sides = (left > -Far ? BeyondLeft : 0) | (right < Far ? BeyondRight : 0) |
                      (top > -Far ? BeyondTop : 0) | (bottom < Far ? BeyondBottom : 0);
    }
    return tests;
}

void ViewSurfaceLinePlain(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v) {
    LineViews& views = v.views;
    ViewLinePointsPlain(w, views);
    // Every factor fits in 16 bits (x and y wrapped to them, depths at most
    // 32,767, the sides' factors below 16,000): products of 16-bit values,
    // which the compiler forms in vectors with any instruction set.
    const int16_t focal = static_cast<int16_t>(tests.focal);
    const int16_t left = static_cast<int16_t>(tests.left);
    const int16_t right = static_cast<int16_t>(tests.right);
    const int16_t top = static_cast<int16_t>(tests.top);
    const int16_t bottom = static_cast<int16_t>(tests.bottom);
    const int32_t sides = tests.sides;
    const int32_t n = w.n; // read once: the byte stores below might alias it
    for (int32_t k = 0; k < n; ++k) {
        const int16_t d = static_cast<int16_t>(views.depth[k]);
        const int32_t xf = static_cast<int16_t>(views.x[k]) * focal;
        const int32_t yf = static_cast<int16_t>(views.y[k]) * focal;
        const int32_t beyond = ((xf < left * d) * BeyondLeft) | ((xf > right * d) * BeyondRight) |
                               ((yf > top * d) * BeyondTop) | ((yf < bottom * d) * BeyondBottom);
        // A point not projected (0) lies beyond every side: 15 times 1 - 0.
        const int32_t notProjected = 1 - views.projected[k];
        v.beyond[k] = static_cast<uint8_t>((beyond & sides) | notProjected * BeyondEverySide);
    }
}

// Each point as ProjectNextLine projects it (the quotients looked up) and its
// form for the cells, in loops without branches.
void FinishSurfaceLinePlain(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                            ProjectedLine& line) {
    const LineViews& views = v.views;
    for (int32_t k = 0; k < w.n; ++k) {
        line.color[k] = static_cast<uint16_t>((views.cell[k] >> 8) * 257); // colour in both bytes
        line.clipCode[k] = views.projected[k] != 0 ? int16_t{3} : int16_t{16};
    }
    for (int32_t k = from; k < to; ++k) {
        const double q = w.quotients[views.depth[k]];
        const int16_t x = LimitScreen(160 + RoundHalfEven(static_cast<double>(views.x[k]) * q));
        const int16_t y = LimitScreen(100 - RoundHalfEven(static_cast<double>(views.y[k]) * q));
        line.screenX[k] = x;
        line.screenY[k] = y;
        const int16_t code = Wrap16(((y < 0) | (y > 199)) * 2 + ((x < 0) | (x > 319)));
        line.clipCode[k] = views.projected[k] != 0 ? code : int16_t{16};
    }
}

void ProjectSurfaceLinePlain(const LineWalk& w, ProjectedLine& line) {
    SurfaceLineViews v;
    ViewLinePointsPlain(w, v.views);
    FinishSurfaceLinePlain(w, v, 0, w.n, line);
}

// A line wholly nearer than the near limit has only clip codes 16: the cells
// on either side of it are left out, and it need not be viewed.
void ViewSurfaceLine(const LineWalk& w, const BeyondTests& tests, SurfaceLineViews& v) {
    using namespace vector_paths; // the vector path of the target chosen
    v.wholly16 = LineWhollyNear(w);
    if (!v.wholly16) {
        HWY_DYNAMIC_DISPATCH(ViewSurfaceLineLanes)(w, tests, v);
        std::fill(v.beyond + w.n, v.beyond + BeyondEntries, uint8_t{BeyondEverySide});
    }
}

void FinishSurfaceLine(const LineWalk& w, const SurfaceLineViews& v, int32_t from, int32_t to,
                       ProjectedLine& line) {
    using namespace vector_paths;
    line.wholly16 = v.wholly16;
    if (v.wholly16) {
        std::fill_n(line.clipCode, w.n, int16_t{16});
    } else {
        HWY_DYNAMIC_DISPATCH(FinishSurfaceLineLanes)(w, v, from, to, line);
    }
}

void ProjectSurfaceLine(const LineWalk& w, ProjectedLine& line) {
    SurfaceLineViews v;
    ViewSurfaceLine(w, BeyondTestsFor(FullClipWindow, w.focal), v);
    FinishSurfaceLine(w, v, 0, w.n, line);
}

// The first cell that may show from the start, the last from the end, the
// last that sets the draw colour from the end: each scan stops at the first
// it finds, which for most lines is near where it starts.
CellSpan CellsThatMayShowPlain(const SurfaceLineViews& P, const SurfaceLineViews& Q,
                               int32_t cells) {
    const uint8_t* const p = P.beyond;
    const uint8_t* const q = Q.beyond;
    // A cell may show unless its corners share a side they lie beyond.
    auto shows = [p, q](int32_t k) { return (p[k] & q[k] & q[k + 1] & p[k + 1]) == 0; };
    auto near = [](uint8_t beyond) { return beyond == BeyondEverySide ? 1 : 0; };
    CellSpan span = {0, 0, cells - 1};
    while (span.lastColor >= 0 && near(p[span.lastColor]) + near(q[span.lastColor]) +
                                          near(q[span.lastColor + 1]) +
                                          near(p[span.lastColor + 1]) >=
                                      2) {
        --span.lastColor;
    }
    while (span.first < cells && !shows(span.first)) {
        ++span.first;
    }
    if (span.first == cells) {
        span.first = 0;
        return span;
    }
    span.end = cells;
    while (!shows(span.end - 1)) {
        --span.end;
    }
    return span;
}

CellSpan CellsThatMayShow(const SurfaceLineViews& P, const SurfaceLineViews& Q, int32_t cells) {
    using namespace vector_paths; // the vector path of the target chosen
    if (cells <= 0 || P.wholly16 || Q.wholly16) {
        return {0, 0, -1};
    }
    return HWY_DYNAMIC_DISPATCH(CellsThatMayShowLanes)(P, Q, cells);
}

namespace {

// ClassifyCellsPlain's loop, its arrays apart (restrict: none the same
// memory as another), so that the compiler need not test whether a store
// changes a later load. The tests are formed with & and | and the kinds
// chosen by ?:, so that the loop has no branch and the compiler does many
// cells at once.
void ClassifyRun(const ClipWindowRecord window, uint16_t hidden, int32_t from, int32_t count,
                 const int16_t* __restrict codeP, const int16_t* __restrict codeQ,
                 const int16_t* __restrict xP, const int16_t* __restrict yP,
                 const int16_t* __restrict xQ, const int16_t* __restrict yQ,
                 const uint16_t* __restrict colors, uint8_t* __restrict kinds,
                 uint8_t* __restrict setsColor, int16_t* __restrict minxs,
                 int16_t* __restrict maxxs, int16_t* __restrict minys, int16_t* __restrict maxys,
                 uint16_t* __restrict patterns) {
    for (int32_t k = from; k < count; ++k) {
        const int32_t s = codeP[k] + codeQ[k] + codeQ[k + 1] + codeP[k + 1];
        const int16_t x1 = xP[k], y1 = yP[k];
        const int16_t x2 = xQ[k], y2 = yQ[k];
        const int16_t x3 = xQ[k + 1], y3 = yQ[k + 1];
        const int16_t x4 = xP[k + 1], y4 = yP[k + 1];
        const int16_t minx = std::min(std::min(x1, x2), std::min(x3, x4));
        const int16_t maxx = std::max(std::max(x1, x2), std::max(x3, x4));
        const int16_t miny = std::min(std::min(y1, y2), std::min(y3, y4));
        const int16_t maxy = std::max(std::max(y1, y2), std::max(y3, y4));
        const int32_t w = maxx - minx;
        const int32_t h = maxy - miny;
        const int32_t tiny = (w <= 1) & (h <= 1);
        const int32_t inside = (minx > window.xmin) & (maxx < window.xmax) & (miny > window.ymin) &
                               (maxy < window.ymax);
        const int32_t small = (w < 4) & (h < 4) & inside;
        const int32_t beside = (minx > window.xmax) | (maxx < window.xmin) | (maxy < window.ymin) |
                               (miny > window.ymax);
        const int32_t onScreen = s == 0;
        const int32_t someOff = (s > 0) & (s < 12);
        const int32_t oneNear = (s >= 16) & (s < 32);
        const int32_t onScreenKind = tiny ? CellPixel : small ? CellSmall : CellQuad;
        const int32_t offKind = beside ? CellBeside : CellClipped;
        const int32_t kind = colors[k] == hidden ? CellLeftOut
                             : onScreen          ? onScreenKind
                             : someOff           ? offKind
                             : oneNear           ? CellTriangle
                                                 : CellLeftOut;
        kinds[k] = static_cast<uint8_t>(kind);
        setsColor[k] = static_cast<uint8_t>(s < 32);
        minxs[k] = minx;
        maxxs[k] = maxx;
        minys[k] = miny;
        maxys[k] = maxy;
        auto place = [minx, miny](int16_t x, int16_t y) { return (x - minx) + 4 * (y - miny); };
        patterns[k] = WrapU16(place(x1, y1) + 16 * place(x2, y2) + 256 * place(x3, y3) +
                              4096 * place(x4, y4));
    }
}

} // namespace

// Boxes are formed from the positions of points not projected too; only
// those of cells without such a corner are used. A sum of 12 has every
// corner off both ways, none too near: such a cell is not drawn.
void ClassifyCellsPlain(const ClipWindowRecord& window, const ProjectedLine& P,
                        const ProjectedLine& Q, const uint16_t* colors, uint16_t hidden,
                        int32_t from, int32_t count, CellLine& cells) {
    ClassifyRun(window, hidden, from, count, P.clipCode, Q.clipCode, P.screenX, P.screenY,
                Q.screenX, Q.screenY, colors, cells.kind, cells.setsColor, cells.minx, cells.maxx,
                cells.miny, cells.maxy, cells.pattern);
}

void ClassifyCells(const ClipWindowRecord& window, const ProjectedLine& P, const ProjectedLine& Q,
                   const uint16_t* colors, uint16_t hidden, int32_t from, int32_t count,
                   CellLine& cells) {
    using namespace vector_paths; // the vector path of the target chosen
    const int32_t done =
        HWY_DYNAMIC_DISPATCH(ClassifyCellsLanes)(window, P, Q, colors, hidden, from, count, cells);
    ClassifyCellsPlain(window, P, Q, colors, hidden, done, count, cells);
}

#endif // HWY_ONCE
