// Triangle and quadrilateral fills: find the top and bottom corners, walk the
// chain of edges between them forward through the corner order into the
// forward edge table and backward into the backward edge table, then fill the
// rows between the two tables.
#include "viewer/raster/polygon_fill.h"

#include <algorithm>
#include <cstring>

#include "common/arith.h"
#include "viewer/raster/edge_tables.h"
#include "viewer/raster/frame_buffer.h"

namespace {

struct Corner {
    int16_t x;
    int16_t y;
};

int16_t Walk(bool clipped, int16_t* table, Corner from, Corner to) {
    return clipped ? WalkEdgeClipped(from.x, from.y, to.x, to.y, table)
                   : WalkEdge(table, from.x, from.y, to.x, to.y);
}

void FillCornerTriangle(Corner a, Corner b, Corner c) {
    FillTriangle(a.x, a.y, b.x, b.y, c.x, c.y);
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
bool WalkQuadChains(const Corner v[4], int t, int b, bool clipped) {
    const int next = (t + 1) % 4;
    const int previous = (t + 3) % 4;
    const int opposite = (t + 2) % 4;
    Walk(clipped, ForwardEdgeTable, v[t], v[next]);
    Walk(clipped, BackwardEdgeTable, v[t], v[previous]);
    if (b == opposite) {
        Walk(clipped, ForwardEdgeTable, v[next], v[b]);
        Walk(clipped, BackwardEdgeTable, v[previous], v[b]);
        return true;
    }
    // b is a neighbour of t, so the chain ending in the edge t-b is done.
    const int n = b == next ? previous : next;
    int16_t* table = b == next ? BackwardEdgeTable : ForwardEdgeTable;
    const int16_t toOpposite = Walk(clipped, table, v[n], v[opposite]);
    const int16_t toBottom = Walk(clipped, table, v[opposite], v[b]);
    if (toOpposite < 0 || toBottom < 0) {
        // Each triangle walks and fills before the next one starts. The notch
        // between the quadrilateral's two lower edges is painted as well.
        FillCornerTriangle(v[t], v[b], v[n]);
        FillCornerTriangle(v[opposite], v[n], v[b]);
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
bool NeedsClipping(ColumnExtent columns, int16_t ytop, int16_t ybottom) {
    return !(columns.minx >= ClipWindow.xmin && columns.maxx <= ClipWindow.xmax &&
             ytop >= ClipWindow.ymin && ybottom <= ClipWindow.ymax);
}

// The first steps of the clipped fills: a polygon wholly beside, above or
// below the window is dropped, and one lying wholly on its first corner's row
// y1 is drawn there with both ends of its run, cut to the window. That is the
// only way a fill reaches row ymax. True when nothing is left to do.
bool RejectedOrFlat(ColumnExtent columns, int16_t ytop, int16_t ybottom, int16_t y1) {
    if (columns.minx > ClipWindow.xmax || columns.maxx < ClipWindow.xmin) {
        return true;
    }
    if (ybottom < ClipWindow.ymin || ytop > ClipWindow.ymax) {
        return true;
    }
    if (ytop != ybottom) {
        return false;
    }
    FillRow(y1, columns.minx > ClipWindow.xmin ? columns.minx : ClipWindow.xmin,
            columns.maxx < ClipWindow.xmax ? columns.maxx : ClipWindow.xmax);
    return true;
}

} // namespace

// Small cells: a quadrilateral whose corners lie in a box of 4 x 4 pixels
// strictly inside the clip window paints only pixels of that box, and which
// ones depends only on where its corners lie in the box, because every
// comparison the fills make with the window comes out the same there. The
// pattern of each of the 16^4 corner placements is taken once from the general
// fill itself, drawn into a scratch buffer, so the two agree by construction.
uint16_t SmallCellPattern[65536] = {};

namespace {

constexpr int SmallPlaces = SmallCellBox * SmallCellBox;
constexpr int SmallShapes = SmallPlaces * SmallPlaces * SmallPlaces * SmallPlaces;
static_assert(SmallShapes == sizeof SmallCellPattern / sizeof SmallCellPattern[0]);
bool SmallCellPatternReady = false;

// Draws every placement with the general fill at (Origin, Origin) of a
// scratch buffer in the full window and keeps the pixels it paints.
void BuildSmallCellPatterns() {
    constexpr int16_t Origin = 8;
    static uint8_t scratch[65536 + 320];
    uint8_t* const frame = FrameSegment;
    const ClipWindowRecord window = ClipWindow;
    const uint16_t colour = DrawColor;
    int16_t forward[202];
    int16_t backward[202];
    std::memcpy(forward, ForwardEdgeTable, sizeof forward);
    std::memcpy(backward, BackwardEdgeTable, sizeof backward);

    FrameSegment = scratch;
    ClipWindow = {0, 319, 0, 199};
    DrawColor = 1;
    std::memset(scratch, 0, sizeof scratch);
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
        FillQuadByEdges(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
        uint16_t pattern = 0;
        for (int r = 0; r < SmallCellBox; ++r) {
            uint8_t* const row = scratch + RowOffsetTable[Origin + r] + Origin;
            for (int c = 0; c < SmallCellBox; ++c) {
                pattern = static_cast<uint16_t>(pattern | (row[c] << (r * SmallCellBox + c)));
                row[c] = 0;
            }
        }
        SmallCellPattern[shape] = pattern;
    }

    FrameSegment = frame;
    ClipWindow = window;
    DrawColor = colour;
    std::memcpy(ForwardEdgeTable, forward, sizeof forward);
    std::memcpy(BackwardEdgeTable, backward, sizeof backward);
    SmallCellPatternReady = true;
}

} // namespace

void PrepareSmallCellPatterns() {
    if (!SmallCellPatternReady) {
        BuildSmallCellPatterns();
    }
}

void FillQuadByEdges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     int16_t x4, int16_t y4) {
    const QuadBox box = BoxOf(x1, y1, x2, y2, x3, y3, x4, y4);
    if (box.maxy - box.miny <= 1 && box.maxx - box.minx <= 1) {
        FillPixelCell(box);
        return;
    }
    // All on one row: the pixel at maxx is left out, unlike the clipped fills.
    if (box.miny == box.maxy) {
        FillRow(y1, box.minx, static_cast<int16_t>(box.maxx - 1));
        return;
    }
    const Corner v[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    int t = 0;
    int b = 0;
    FindQuadTopBottom(v, t, b);
    if (WalkQuadChains(v, t, b, false)) {
        FillSpans(v[t].y, v[b].y);
    }
}

void FillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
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
    if (RejectedOrFlat(columns, v[t].y, v[b].y, y1)) {
        return;
    }
    const bool clipped = NeedsClipping(columns, v[t].y, v[b].y);
    // Neither chain of a triangle can run back upward.
    for (int i = t; i != b; i = (i + 1) % 3) {
        Walk(clipped, ForwardEdgeTable, v[i], v[(i + 1) % 3]);
    }
    for (int i = t; i != b; i = (i + 2) % 3) {
        Walk(clipped, BackwardEdgeTable, v[i], v[(i + 2) % 3]);
    }
    FillSpansClipped(v[t].y, v[b].y);
}

void FillQuadClipped(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     int16_t x4, int16_t y4) {
    const Corner v[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const ColumnExtent columns = FindColumnExtent(v);
    int t = 0;
    int b = 0;
    FindQuadTopBottom(v, t, b);
    if (RejectedOrFlat(columns, v[t].y, v[b].y, y1)) {
        return;
    }
    if (WalkQuadChains(v, t, b, NeedsClipping(columns, v[t].y, v[b].y))) {
        FillSpansClipped(v[t].y, v[b].y);
    }
}

void FillQuad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
              int16_t y4) {
    PrepareSmallCellPatterns();
    FillQuadInBox(x1, y1, x2, y2, x3, y3, x4, y4, BoxOf(x1, y1, x2, y2, x3, y3, x4, y4));
}
