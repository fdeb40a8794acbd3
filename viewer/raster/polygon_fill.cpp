// Triangle and quadrilateral fills: find the top and bottom corners, walk the
// chain of edges between them forward through the corner order into the
// forward edge table and backward into the backward edge table, then fill the
// rows between the two tables.
#include "viewer/raster/polygon_fill.h"

#include <algorithm>
#include <vector>

#include "common/arith.h"
#include "viewer/raster/edge_tables.h"
#include "viewer/raster/frame_buffer.h"

namespace {

struct Corner {
    int16_t x;
    int16_t y;
};

int16_t Walk(const RasterTarget& target, bool clipped, int16_t* table, Corner from, Corner to) {
    return clipped ? WalkEdgeClipped(target, from.x, from.y, to.x, to.y, table)
                   : WalkEdge(table, from.x, from.y, to.x, to.y);
}

void FillCornerTriangle(RasterTarget& target, Corner a, Corner b, Corner c) {
    FillTriangle(target, a.x, a.y, b.x, b.y, c.x, c.y);
}

// The top corner t and the bottom corner b of a quadrilateral, by pairs: the
// top of (V1, V2) is V1 only if strictly higher, likewise for (V3, V4); the
// first pair wins ties for the top and for the bottom.
void FindQuadTopBottom(const Corner v[4], int& t, int& b) {
    const int top1 = v[0].y < v[1].y ? 0 : 1;
    const int bottom1 = 1 - top1;
    const int top2 = v[2].y < v[3].y ? 2 : 3;
    const int bottom2 = 5 - top2;
    t = v[top1].y <= v[top2].y ? top1 : top2;
    b = v[bottom1].y >= v[bottom2].y ? bottom1 : bottom2;
}

// Walks both chains of a quadrilateral from its top corner t to its bottom
// corner b. When the chain with three edges runs back upward inside the
// window, the quadrilateral is drawn as two triangles sharing the diagonal
// between t's neighbours instead, and false is returned: nothing is left to
// fill.
bool WalkQuadChains(RasterTarget& target, const Corner v[4], int t, int b, bool clipped) {
    const int next = (t + 1) % 4;
    const int previous = (t + 3) % 4;
    const int opposite = (t + 2) % 4;
    int16_t* const forward = target.ForwardEdgeTable;
    int16_t* const backward = target.BackwardEdgeTable;
    Walk(target, clipped, forward, v[t], v[next]);
    Walk(target, clipped, backward, v[t], v[previous]);
    if (b == opposite) {
        Walk(target, clipped, forward, v[next], v[b]);
        Walk(target, clipped, backward, v[previous], v[b]);
        return true;
    }
    // b is a neighbour of t, so the chain ending in the edge t-b is done.
    const int n = b == next ? previous : next;
    int16_t* table = b == next ? backward : forward;
    const int16_t toOpposite = Walk(target, clipped, table, v[n], v[opposite]);
    const int16_t toBottom = Walk(target, clipped, table, v[opposite], v[b]);
    if (toOpposite < 0 || toBottom < 0) {
        // Each triangle walks and fills before the next one starts. The notch
        // between the quadrilateral's two lower edges is painted as well.
        FillCornerTriangle(target, v[t], v[b], v[n]);
        FillCornerTriangle(target, v[opposite], v[n], v[b]);
        return false;
    }
    return true;
}

QuadBox BoxOf(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
              int16_t y4) {
    return {
        std::min(std::min(x1, x2), std::min(x3, x4)), std::max(std::max(x1, x2), std::max(x3, x4)),
        std::min(std::min(y1, y2), std::min(y3, y4)), std::max(std::max(y1, y2), std::max(y3, y4))};
}

struct ColumnExtent {
    int16_t minx;
    int16_t maxx;
};

template <int N> ColumnExtent FindColumnExtent(const Corner (&v)[N]) {
    ColumnExtent e = {v[0].x, v[0].x};
    for (int i = 1; i < N; ++i) {
        e.minx = v[i].x < e.minx ? v[i].x : e.minx;
        e.maxx = v[i].x > e.maxx ? v[i].x : e.maxx;
    }
    return e;
}

// Polygons wholly inside the window are walked without clipping.
bool NeedsClipping(const ClipWindowRecord& window, ColumnExtent columns, int16_t ytop,
                   int16_t ybottom) {
    return !(columns.minx >= window.xmin && columns.maxx <= window.xmax && ytop >= window.ymin &&
             ybottom <= window.ymax);
}

// The first steps of the clipped fills: a polygon wholly beside, above or
// below the window is dropped, and one lying wholly on its first corner's row
// y1 is drawn there with both ends of its run, cut to the window. That is the
// only way a fill reaches row ymax. True when nothing is left to do.
bool RejectedOrFlat(RasterTarget& target, ColumnExtent columns, int16_t ytop, int16_t ybottom,
                    int16_t y1) {
    const ClipWindowRecord window = target.ClipWindow;
    if (columns.minx > window.xmax || columns.maxx < window.xmin) {
        return true;
    }
    if (ybottom < window.ymin || ytop > window.ymax) {
        return true;
    }
    if (ytop != ybottom) {
        return false;
    }
    FillRow(target, y1, columns.minx > window.xmin ? columns.minx : window.xmin,
            columns.maxx < window.xmax ? columns.maxx : window.xmax);
    return true;
}

} // namespace

// Small cells: a quadrilateral whose corners lie in a box of 4 x 4 pixels
// strictly inside the clip window paints only pixels of that box, and which
// ones depends only on where its corners lie in the box, because every
// comparison the fills make with the window comes out the same there. The
// pattern of each of the 16^4 corner placements is taken once from the general
// fill itself, drawn into a scratch target of its own, so the two agree by
// construction.
namespace {

constexpr int SmallPlaces = SmallCellBox * SmallCellBox;
constexpr int SmallShapes = SmallPlaces * SmallPlaces * SmallPlaces * SmallPlaces;
static_assert(SmallShapes == sizeof SmallCellPatternTable::pattern / sizeof(uint16_t));

} // namespace

// Draws every placement with the general fill at (Origin, Origin) of a
// scratch buffer in the full window and keeps the pixels it paints.
SmallCellPatternTable BuildSmallCellPatterns() {
    constexpr int16_t Origin = 8;
    std::vector<uint8_t> scratch(65536 + 320, 0);
    RasterTarget target;
    target.FrameSegment = scratch.data();
    InitRaster(target);
    target.DrawColor = 1;
    SmallCellPatternTable table = {};
    for (int shape = 0; shape < SmallShapes; ++shape) {
        int16_t x[4];
        int16_t y[4];
        for (int i = 0, rest = shape; i < 4; ++i, rest /= SmallPlaces) {
            x[i] = static_cast<int16_t>(Origin + rest % SmallPlaces % SmallCellBox);
            y[i] = static_cast<int16_t>(Origin + rest % SmallPlaces / SmallCellBox);
        }
        // Places count from the box's top left, so only placements with a
        // corner in its first column and one in its first row are looked up.
        if (std::min(std::min(x[0], x[1]), std::min(x[2], x[3])) != Origin ||
            std::min(std::min(y[0], y[1]), std::min(y[2], y[3])) != Origin) {
            continue;
        }
        FillQuadByEdges(target, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
        uint16_t pattern = 0;
        for (int r = 0; r < SmallCellBox; ++r) {
            uint8_t* const row = target.FrameSegment + target.RowOffsetTable[Origin + r] + Origin;
            for (int c = 0; c < SmallCellBox; ++c) {
                pattern = static_cast<uint16_t>(pattern | (row[c] << (r * SmallCellBox + c)));
                row[c] = 0;
            }
        }
        table.pattern[shape] = pattern;
    }
    return table;
}

const SmallCellPatternTable& SmallCellPatterns() {
    static const SmallCellPatternTable table = BuildSmallCellPatterns();
    return table;
}

void FillQuadByEdges(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4) {
    const QuadBox box = BoxOf(x1, y1, x2, y2, x3, y3, x4, y4);
    if (box.maxy - box.miny <= 1 && box.maxx - box.minx <= 1) {
        FillPixelCell(target, box);
        return;
    }
    // All on one row: the pixel at maxx is left out, unlike the clipped fills.
    if (box.miny == box.maxy) {
        FillRow(target, y1, box.minx, static_cast<int16_t>(box.maxx - 1));
        return;
    }
    const Corner v[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    int t = 0;
    int b = 0;
    FindQuadTopBottom(v, t, b);
    if (WalkQuadChains(target, v, t, b, false)) {
        FillSpans(target, v[t].y, v[b].y);
    }
}

void FillTriangle(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                  int16_t y3) {
    const Corner v[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    const ColumnExtent columns = FindColumnExtent(v);
    // Top: the last corner with the smallest y; bottom: the first with the
    // largest. All on one row gives top V3 and bottom V1.
    int t = 0;
    int b = 0;
    for (int i = 1; i < 3; ++i) {
        t = v[i].y <= v[t].y ? i : t;
        b = v[i].y > v[b].y ? i : b;
    }
    if (RejectedOrFlat(target, columns, v[t].y, v[b].y, y1)) {
        return;
    }
    const bool clipped = NeedsClipping(target.ClipWindow, columns, v[t].y, v[b].y);
    // Neither chain of a triangle can run back upward.
    for (int i = t; i != b; i = (i + 1) % 3) {
        Walk(target, clipped, target.ForwardEdgeTable, v[i], v[(i + 1) % 3]);
    }
    for (int i = t; i != b; i = (i + 2) % 3) {
        Walk(target, clipped, target.BackwardEdgeTable, v[i], v[(i + 2) % 3]);
    }
    FillSpansClipped(target, v[t].y, v[b].y);
}

void FillQuadClipped(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4) {
    const Corner v[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const ColumnExtent columns = FindColumnExtent(v);
    int t = 0;
    int b = 0;
    FindQuadTopBottom(v, t, b);
    if (RejectedOrFlat(target, columns, v[t].y, v[b].y, y1)) {
        return;
    }
    if (WalkQuadChains(target, v, t, b,
                       NeedsClipping(target.ClipWindow, columns, v[t].y, v[b].y))) {
        FillSpansClipped(target, v[t].y, v[b].y);
    }
}

void FillQuad(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
              int16_t y3, int16_t x4, int16_t y4) {
    FillQuadInBox(target, SmallCellPatterns(), x1, y1, x2, y2, x3, y3, x4, y4,
                  BoxOf(x1, y1, x2, y2, x3, y3, x4, y4));
}
