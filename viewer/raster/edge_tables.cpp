// The edge tables: one x per pixel row for each side of the polygon being
// filled, the two walkers that write them and the two span fills that read
// them.
//
// An edge from (x0, y0) to (x1, y1), y0 < y1, writes rows y0 .. y1 - 1, so two
// edges meeting at a vertex never write the same row. A walk starts at xs,
// steps x by s = +1 or -1 and stores one x per row, with ax its horizontal and
// dy its vertical extent, in one of two schemes:
//  - x-major (wider than tall): e := ax/2 - dy; per row step x until the
//    error goes negative, then add ax and store, which puts each stored x
//    near where the edge crosses the middle of the row;
//  - y-major (the rest, 45 degrees included): per row store x, subtract ax,
//    and on a negative error step x and add dy. The start error is given.
#include "viewer/raster/edge_tables.h"

#include <cstring>

#include "common/arith.h"
#include "viewer/raster/frame_buffer.h"

namespace {

int32_t Abs16(int16_t v) {
    return v < 0 ? -static_cast<int32_t>(v) : v;
}

// Stores value in rows yfrom .. yto - 1.
void StoreRun(int16_t* table, int16_t yfrom, int16_t yto, int16_t value) {
    for (int16_t y = yfrom; y < yto; ++y) {
        table[y] = value;
    }
}

// dy rows from row y, x-major: each row stores an x at least one step past
// the previous one.
void WalkXMajor(int16_t* table, int16_t y, int16_t x, int16_t s, int32_t ax, int32_t dy) {
    int32_t e = ax / 2 - dy;
    for (int32_t row = 0; row < dy; ++row) {
        do {
            x = Wrap16(x + s);
            e -= dy;
        } while (e >= 0);
        e += ax;
        table[y + row] = x;
    }
}

// dy rows from row y, y-major, starting from the error e.
void WalkYMajor(int16_t* table, int16_t y, int16_t x, int16_t s, int32_t ax, int32_t dy,
                int32_t e) {
    for (int32_t row = 0; row < dy; ++row) {
        table[y + row] = x;
        e -= ax;
        if (e < 0) {
            x = Wrap16(x + s);
            e += dy;
        }
    }
}

// One piece of a clipped edge in the scheme chosen for the whole edge; the
// y-major start error is given because it depends on whether the edge was
// clipped at the sides.
void WalkPiece(int16_t* table, bool xMajor, int16_t y, int16_t x, int16_t s, int32_t ax, int32_t dy,
               int32_t yMajorStart) {
    if (xMajor) {
        WalkXMajor(table, y, x, s, ax, dy);
    } else {
        WalkYMajor(table, y, x, s, ax, dy, yMajorStart);
    }
}

// The row yc = from + dir * (a * b / d), rounded down, where the edge meets a
// side of the window. For edges whose coordinate differences fit in 16 bits
// it lies between the piece's rows; odd inputs are held there so the walk
// never leaves the table.
int16_t CrossingRow(int16_t from, int16_t dir, int32_t a, int32_t b, int32_t d, int16_t lo,
                    int16_t hi) {
    const int32_t q = d > 0 ? a * b / d : 0;
    const int32_t yc = from + dir * q;
    return static_cast<int16_t>(yc < lo ? lo : (yc > hi ? hi : yc));
}

} // namespace

int16_t WalkEdge(int16_t* table, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const int16_t dy = Wrap16(y1 - y0);
    if (dy <= 0) {
        return dy;
    }
    const int32_t ax = Abs16(Wrap16(x1 - x0));
    const int16_t s = x1 < x0 ? -1 : 1;
    if (ax > dy) {
        WalkXMajor(table, y0, x0, s, ax, dy);
    } else {
        WalkYMajor(table, y0, x0, s, ax, dy, dy / 2);
    }
    return 0;
}

int16_t WalkEdgeClipped(const RasterTarget& target, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                        int16_t* table) {
    const int16_t xmin = target.ClipWindow.xmin;
    const int16_t xmax = target.ClipWindow.xmax;
    const int16_t ymin = target.ClipWindow.ymin;
    const int16_t ymax = target.ClipWindow.ymax;

    // Rows: cut the edge to ymin .. ymax; row ymax itself is never written.
    if (y0 < ymin) {
        if (y1 <= ymin) {
            return 0;
        }
        x0 = Wrap16(x1 + ClipDivide(Wrap16(x0 - x1), Wrap16(y1 - ymin), Wrap16(y1 - y0)));
        y0 = ymin;
    }
    if (y1 > ymax) {
        if (y0 >= ymax) {
            return 0;
        }
        x1 = Wrap16(x0 + ClipDivide(Wrap16(x1 - x0), Wrap16(ymax - y0), Wrap16(y1 - y0)));
        y1 = ymax;
    }
    // Negative exactly for an edge running upward inside the window's rows;
    // the fills take that as a quadrilateral that is not monotone in y. The
    // rows are compared as numbers, so only rows ymin .. ymax - 1 follow.
    const int32_t rows = static_cast<int32_t>(y1) - y0;
    if (rows <= 0) {
        return Wrap16(rows);
    }
    const int16_t DY = static_cast<int16_t>(rows);

    // The scheme is chosen once for the whole edge and kept for every piece.
    const int16_t DX = Wrap16(x1 - x0);
    const int32_t ax = Abs16(DX);
    const bool runsLeft = DX < 0;
    const int16_t s = runsLeft ? -1 : 1;
    const bool xMajor = ax > DY;

    // E: the window column on the side the edge comes from; X: the one it
    // runs to.
    const int16_t E = runsLeft ? xmax : xmin;
    const int16_t X = runsLeft ? xmin : xmax;
    auto beyondE = [&](int16_t x) { return runsLeft ? x > xmax : x < xmin; };
    auto beyondX = [&](int16_t x) { return runsLeft ? x < xmin : x > xmax; };

    if (!beyondE(x0) && !beyondX(x1)) {
        WalkPiece(table, xMajor, y0, x0, s, ax, DY, DY / 2);
        return 0;
    }

    // Entry side: the rows above the one where the edge enters the window
    // hold the bound.
    if (beyondE(x0)) {
        if (beyondE(x1)) {
            StoreRun(table, y0, y1, E);
            return 0;
        }
        const int16_t yc = CrossingRow(y1, -1, DY, Abs16(Wrap16(x1 - E)), ax, y0, y1);
        StoreRun(table, y0, yc, E);
        x0 = E;
        y0 = yc;
    }

    // Exit side. Where the edge was cut at a side, the y-major scheme starts
    // from half the horizontal extent of the piece it walks.
    if (!beyondX(x1)) {
        const int32_t pieceAx = Abs16(Wrap16(x1 - x0));
        WalkPiece(table, xMajor, y0, x0, s, pieceAx, y1 - y0, pieceAx / 2);
        return 0;
    }
    if (beyondX(x0)) {
        StoreRun(table, y0, y1, X);
        return 0;
    }
    const int32_t pieceAx = Abs16(Wrap16(x0 - X));
    const int16_t yc = CrossingRow(y0, 1, y1 - y0, pieceAx, Abs16(Wrap16(x0 - x1)), y0, y1);
    WalkPiece(table, xMajor, y0, x0, s, pieceAx, yc - y0, pieceAx / 2);
    StoreRun(table, yc, y1, X);
    return 0;
}

void FillRow(RasterTarget& target, int16_t y, int16_t xleft, int16_t xright) {
    if (xright < xleft) {
        return;
    }
    uint8_t* const row = target.FrameSegment + target.RowOffsetTable[y];
    const uint8_t color = static_cast<uint8_t>(target.DrawColor & 0xFF);
    if (target.CoverageSegment != nullptr) {
        std::memset(target.CoverageSegment + target.RowOffsetTable[y] + xleft, 0xFF,
                    static_cast<size_t>(xright - xleft + 1));
    }
    // The rows of the many small cells are a few pixels long: a loop stores
    // them sooner than a call of memset would.
    if (xright - xleft < 16) {
        for (int32_t x = xleft; x <= xright; ++x) {
            row[x] = color;
        }
        return;
    }
    std::memset(row + xleft, color, static_cast<size_t>(xright - xleft + 1));
}

void FillSpansClipped(RasterTarget& target, int16_t ytop, int16_t ybottom) {
    const ClipWindowRecord window = target.ClipWindow;
    const int16_t y0 = ytop > window.ymin ? ytop : window.ymin;
    const int16_t yend = ybottom < window.ymax ? ybottom : window.ymax;
    const uint16_t xmin = WrapU16(window.xmin);
    const uint16_t xmax = WrapU16(window.xmax);
    for (int16_t y = y0; y < yend; ++y) {
        const uint16_t a = WrapU16(target.ForwardEdgeTable[y]);
        const uint16_t b = WrapU16(target.BackwardEdgeTable[y]);
        // The clipped walker stores a bound for the rows where an edge lies
        // beyond it, so two equal bound values mark a row that the polygon
        // misses: such a row is skipped, even where a one-pixel span at the
        // window's edge was meant.
        if (a == b && (a == xmin || a == xmax)) {
            continue;
        }
        uint16_t left = a < b ? a : b;
        uint16_t right = a < b ? b : a;
        // Entries lie within the window for every edge whose coordinate
        // differences fit in 16 bits; held there so odd input cannot write
        // outside the row.
        left = left < xmin ? xmin : (left > xmax ? xmax : left);
        right = right < xmin ? xmin : (right > xmax ? xmax : right);
        FillRow(target, y, static_cast<int16_t>(left), static_cast<int16_t>(right));
    }
}

void FillSpans(RasterTarget& target, int16_t ytop, int16_t ybottom) {
    for (int16_t y = ytop; y < ybottom; ++y) {
        const uint16_t a = WrapU16(target.ForwardEdgeTable[y]);
        const uint16_t b = WrapU16(target.BackwardEdgeTable[y]);
        FillRow(target, y, static_cast<int16_t>(a < b ? a : b),
                static_cast<int16_t>(a < b ? b : a));
    }
}
