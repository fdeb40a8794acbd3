// The back-to-front draw order of the four map corners and the incremental
// set-up of the grid walk that both renderers use.
#include "viewer/render/draw_order.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/terrain/map_loader.h"

RenderState Render;

// The corners in world units: the map spans -25N..+25N along both axes here,
// unscaled by the mesh ratio, since the corners only rank depths.
void InitMapCorners() {
    const int16_t h = Wrap16(TruncDiv(static_cast<int32_t>(Terrain.GridSize) * 50, 2));
    Render.MapCorners[0].x = Wrap16(-h); // row 0, column 0
    Render.MapCorners[0].z = h;
    Render.MapCorners[1].x = h; // row 0, column N-1
    Render.MapCorners[1].z = h;
    Render.MapCorners[2].x = h; // row N-1, column N-1
    Render.MapCorners[2].z = Wrap16(-h);
    Render.MapCorners[3].x = Wrap16(-h); // row N-1, column 0
    Render.MapCorners[3].z = Wrap16(-h);
    for (MapCorner& corner : Render.MapCorners) {
        corner.depth = 0;
    }
}

// The depth of each corner turned about the map centre, at height 0 and
// without the camera offset.
void ProjectMapCorners() {
    const int16_t xDepth = Camera.ViewTransform.rot[0][2];
    const int16_t zDepth = Camera.ViewTransform.rot[2][2];
    for (MapCorner& corner : Render.MapCorners) {
        corner.depth = Wrap16(MulShift14(corner.x, xDepth) + MulShift14(corner.z, zDepth));
    }
}

// A selection sort of the corner numbers by depth, largest first. A later
// position replaces the candidate only when strictly deeper, and the chosen
// one is swapped into place, so after a swap two equal depths need not keep
// the lower corner first.
int16_t ChooseDrawOrder() {
    int16_t rank[4] = {0, 1, 2, 3};
    for (int position = 0; position < 3; ++position) {
        int best = position;
        for (int later = position + 1; later < 4; ++later) {
            if (Render.MapCorners[rank[later]].depth > Render.MapCorners[rank[best]].depth) {
                best = later;
            }
        }
        const int16_t swapped = rank[position];
        rank[position] = rank[best];
        rank[best] = swapped;
    }
    const int16_t deepest = rank[0];
    const int16_t second = rank[1];
    // Even orders when the second corner precedes the deepest in the cycle 0, 1, 2, 3.
    if (second == (deepest + 3) % 4) {
        return Wrap16(2 * deepest);
    }
    return Wrap16(2 * deepest + 1);
}

namespace {

// How each order walks the grid: whether its points run along rows (from row
// to row within a column) or along columns, and whether the point walk and
// the line walk start at the last row or column instead of the first.
struct WalkShape {
    bool pointsAlongRows;
    bool pointsFromEnd;
    bool linesFromEnd;
};

constexpr WalkShape WalkShapes[8] = {
    {true, false, false},  // 0: points down column 0, lines from column 0
    {false, false, false}, // 1: points along row 0, lines from row 0
    {false, true, false},  // 2: points from column N-1, lines from row 0
    {true, false, true},   // 3: points from row 0, lines from column N-1
    {true, true, true},    // 4: points from row N-1, lines from column N-1
    {false, true, true},   // 5: points from column N-1, lines from row N-1
    {false, false, true},  // 6: points from column 0, lines from row N-1
    {true, true, false},   // 7: points from row N-1, lines from column 0
};

struct ViewStep {
    int32_t x;
    int32_t y;
    int32_t z;
};

// The view-space step of one grid step along world z (alongRows) or world x,
// from the span value s: each 2.14 entry times s is a 32-bit product (within
// range for every accepted map), then divided by N - 1 in floating point.
ViewStep StepAlong(bool alongRows, int32_t s, double inv) {
    const int axis = alongRows ? 2 : 0;
    const ViewTransformRecord& v = Camera.ViewTransform;
    auto scaled = [s, inv](int16_t entry) {
        const int32_t product = TruncToInt32(
            static_cast<double>(static_cast<int64_t>(entry) * static_cast<int64_t>(s)));
        return TruncToInt32(static_cast<double>(product) * inv);
    };
    return {scaled(v.rot[axis][0]), scaled(v.rotYScaled[axis]), scaled(v.rot[axis][2])};
}

} // namespace

void SetUpTraversal(TraversalSetup& setup, int16_t order) {
    const WalkShape shape = WalkShapes[order & 7];
    const int32_t n = Terrain.GridSize;
    const double r = Terrain.MeshSpacingEW / Terrain.MeshSpacingNS;
    const double inv = 1.0 / static_cast<double>(n - 1);

    // Which end each axis starts from: the rows belong to whichever walk runs
    // along rows, the columns to the other.
    const bool rowsFromEnd = shape.pointsAlongRows ? shape.pointsFromEnd : shape.linesFromEnd;
    const bool columnsFromEnd = shape.pointsAlongRows ? shape.linesFromEnd : shape.pointsFromEnd;

    // Span values: four times the signed world distance from the first to the
    // last point, which turns 2.14 entries into 16.16 steps.
    const int32_t rowSpan = rowsFromEnd ? 200 * n : -200 * n;
    const int32_t columnSpan = TruncToInt32(columnsFromEnd ? -200.0 * n * r : 200.0 * n * r);

    // Byte offsets and strides: a row is 2N bytes, a column 2.
    const int32_t rowFirst = rowsFromEnd ? n * (2 * n - 2) : 0;
    const int32_t rowStride = rowsFromEnd ? -2 * n : 2 * n;
    const int32_t columnFirst = columnsFromEnd ? 2 * n - 2 : 0;
    const int32_t columnStride = columnsFromEnd ? -2 : 2;

    const ViewStep rowStep = StepAlong(true, rowSpan, inv);
    const ViewStep columnStep = StepAlong(false, columnSpan, inv);
    const ViewStep& pointStep = shape.pointsAlongRows ? rowStep : columnStep;
    const ViewStep& lineStep = shape.pointsAlongRows ? columnStep : rowStep;

    setup.pointStepX = pointStep.x;
    setup.pointStepY = pointStep.y;
    setup.pointStepZ = pointStep.z;
    setup.lineStepX = lineStep.x;
    setup.lineStepY = lineStep.y;
    setup.lineStepZ = lineStep.z;
    setup.firstPointOffset = shape.pointsAlongRows ? rowFirst : columnFirst;
    setup.pointStride = shape.pointsAlongRows ? rowStride : columnStride;
    setup.firstLineOffset = shape.pointsAlongRows ? columnFirst : rowFirst;
    setup.lineStride = shape.pointsAlongRows ? columnStride : rowStride;

    // The very first point in world space, and its view position with the
    // integer part in the high half of each 16.16 field.
    const int16_t a = TruncToInt16(columnsFromEnd ? 25.0 * n * r : -25.0 * n * r);
    const int16_t b = Wrap16(rowsFromEnd ? -25 * n : 25 * n);
    const ViewTransformRecord& v = Camera.ViewTransform;
    const int16_t x0 =
        Wrap16(MulShift14(a, v.rot[0][0]) + v.offset[0] + MulShift14(b, v.rot[2][0]));
    const int16_t y0 =
        Wrap16(MulShift14(a, v.rotYScaled[0]) + v.offsetYScaled + MulShift14(b, v.rotYScaled[2]));
    const int16_t z0 =
        Wrap16(MulShift14(a, v.rot[0][2]) + v.offset[2] + MulShift14(b, v.rot[2][2]));
    setup.startX = static_cast<int32_t>(x0) * 65536;
    setup.startY = static_cast<int32_t>(y0) * 65536;
    setup.startZ = static_cast<int32_t>(z0) * 65536;

    // The colour vertex of a cell is its corner with the smallest row and
    // column: on the next line when lines run towards smaller indices, at the
    // next point when points do.
    Render.ColorFromNextLine = shape.linesFromEnd ? 1 : 0;
    Render.ColorFromNextPoint = shape.pointsFromEnd ? 1 : 0;
}
