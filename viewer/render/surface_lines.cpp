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
void ProjectSurfaceLineLanes(const LineWalk& w, ProjectedLine& line) {
    ProjectSurfaceLinePlain(w, line);
}
int32_t ClassifyCellsLanes(const ClipWindowRecord&, const ProjectedLine&, const ProjectedLine&,
                           const uint16_t*, uint16_t, int32_t, CellLine&) {
    return 0;
}
#else
// The plain reference's steps a vector of points at a time (ProjectLineWith);
// a vector of points none of which is projected is not divided.
void ProjectSurfaceLineLanes(const LineWalk& w, ProjectedLine& line) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<int16_t, decltype(di)> d16;
    const hn::Rebind<uint16_t, decltype(di)> du16;
    alignas(64) uint16_t cells[LoadingStride];
    ReadLineCells(w, cells);
    const auto limit = hn::Set(di, ScreenLimit);
    const auto lowLimit = hn::Set(di, -ScreenLimit);
    const auto zero = hn::Zero(di);
    const auto lastColumn = hn::Set(di, 319);
    const auto lastRow = hn::Set(di, 199);
    const auto one = hn::Set(di, 1);
    const auto two = hn::Set(di, 2);
    const auto nearCode = hn::Set(di, 16);
    ProjectLineWith(
        di, w, cells, [&](int32_t k, auto cell, auto x, auto y, auto depth, auto projected) {
            hn::Vec<decltype(di)> column = zero;
            hn::Vec<decltype(di)> row = zero;
            if (!hn::AllFalse(di, projected)) {
                DivideLanes(di, w, x, y, depth, column, row);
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
            hn::StoreU(hn::DemoteTo(du16, hn::Mul(hn::ShiftRight<8>(cell), hn::Set(di, 257))), du16,
                       line.color + k);
        });
    // What the cells' vector path reads past the line's end: points of band
    // 0 off screen, never drawn.
    for (int32_t k = w.n; k < std::min(w.n + 64, ProjectedLinePoints); ++k) {
        line.clipCode[k] = 3;
        line.color[k] = 0;
        line.screenX[k] = -1;
        line.screenY[k] = -1;
    }
}

// The plain reference's tests a vector of cells at a time, in 16-bit lanes,
// the last vector reaching past the line's end (what ProjectSurfaceLineLanes
// leaves there); returns how many cells it did.
int32_t ClassifyCellsLanes(const ClipWindowRecord& window, const ProjectedLine& P,
                           const ProjectedLine& Q, const uint16_t* colors, uint16_t hidden,
                           int32_t count, CellLine& cells) {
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
    int32_t k = 0;
    for (; k < count; k += lanes) {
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
HWY_EXPORT(ProjectSurfaceLineLanes);
HWY_EXPORT(ClassifyCellsLanes);
} // namespace vector_paths

int16_t LimitScreen(int32_t v) {
    return Wrap16(std::clamp(v, -ScreenLimit, ScreenLimit));
}

// The line projected as ProjectNextLine projects it (ViewLinePointsPlain,
// then the quotients looked up) and each point's form for the cells, in a
// loop without branches.
void ProjectSurfaceLinePlain(const LineWalk& w, ProjectedLine& line) {
    LineViews views;
    ViewLinePointsPlain(w, views);
    for (int32_t k = 0; k < w.n; ++k) {
        const double q = w.quotients[views.depth[k]];
        const int16_t x = LimitScreen(160 + RoundHalfEven(static_cast<double>(views.x[k]) * q));
        const int16_t y = LimitScreen(100 - RoundHalfEven(static_cast<double>(views.y[k]) * q));
        line.color[k] = static_cast<uint16_t>((views.cell[k] >> 8) * 257); // colour in both bytes
        line.screenX[k] = x;
        line.screenY[k] = y;
        const int16_t code = Wrap16(((y < 0) | (y > 199)) * 2 + ((x < 0) | (x > 319)));
        line.clipCode[k] = views.projected[k] != 0 ? code : int16_t{16};
    }
}

void ProjectSurfaceLine(const LineWalk& w, ProjectedLine& line) {
    using namespace vector_paths; // the vector path of the target chosen
    HWY_DYNAMIC_DISPATCH(ProjectSurfaceLineLanes)(w, line);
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
                   const uint16_t* colors, uint16_t hidden, int32_t count, CellLine& cells) {
    using namespace vector_paths; // the vector path of the target chosen
    const int32_t done =
        HWY_DYNAMIC_DISPATCH(ClassifyCellsLanes)(window, P, Q, colors, hidden, count, cells);
    ClassifyCellsPlain(window, P, Q, colors, hidden, done, count, cells);
}

#endif // HWY_ONCE
