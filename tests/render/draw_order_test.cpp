// Draw order from the corner depths, and the eight walks of the traversal set-up.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/render/render_scene.h"

namespace {

// Checks how a camera view becomes a walk over the terrain grid, drawn from the far edge to the
// near one. The view goes into the global Camera, ProjectMapCorners turns it into four corner
// depths in Render, and ChooseDrawOrder ranks those into an order from 0 to 7. SetUpTraversal then
// turns an order into start positions, steps and byte strides, which the later tests walk by hand.
// The scene's Use has to come first, because it sets the grid size and corner positions that these
// calls work from.
int16_t OrderFor(const ViewTransformRecord& view) {
    Camera.ViewTransform = view;
    ProjectMapCorners();
    return ChooseDrawOrder();
}

TEST(DrawOrder, CornersSpanTheMapAndDepthsRoundDown) {
    RenderScene scene;
    scene.Use(320);
    // Corners run around the map from row 0, column 0, at 25 units per grid point from the centre:
    // 25 x 320 = 8000. Row 0 lies at positive z.
    const int16_t expected[4][2] = {{-8000, 8000}, {8000, 8000}, {8000, -8000}, {-8000, -8000}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Render.MapCorners[k].x, expected[k][0]);
        EXPECT_EQ(Render.MapCorners[k].z, expected[k][1]);
    }
    // Each product is shifted on its own, toward minus infinity.
    scene.Use(2);
    Camera.ViewTransform = {};
    Camera.ViewTransform.rot[0][2] = -1;
    Camera.ViewTransform.rot[2][2] = 1;
    ProjectMapCorners();
    EXPECT_EQ(Render.MapCorners[0].depth, 0);  // 50 >> 14 + 50 >> 14
    // Shifting the sum instead would give -100 >> 14 = -1, so this corner tells the two roundings
    // apart.
    EXPECT_EQ(Render.MapCorners[2].depth, -2); // -50 >> 14 twice
}

TEST(DrawOrder, StraightDownIsOrderOne) {
    RenderScene scene;
    scene.Use(320);
    // Looking straight down, the depth axis has no x or z part, so the four corners tie and the
    // sort leaves them in place.
    EXPECT_EQ(OrderFor(ViewFromAngles(0.0, 90.0)), 1);
    for (const MapCorner& corner : Render.MapCorners) {
        EXPECT_EQ(corner.depth, 0);
    }
}

TEST(DrawOrder, SelectionSortSwapsDecideTies) {
    RenderScene scene;
    scene.Use(320);
    struct Case {
        int16_t depths[4];
        int16_t order;
    };
    // An order is twice the deepest corner, plus 0 if the second deepest is the corner before it
    // around the map, or 1 if it is the one after. For {4, 5, 0, 0} corner 1 is deepest and corner
    // 0 second, giving 2. In the last row the second deepest is corner 3, diagonal to corner 1,
    // and the odd order is expected.
    const Case cases[] = {
        {{0, 0, 0, 0}, 1},
        // Corner 2 is swapped to the front, carrying corner 0 behind corner 1.
        {{3, 3, 5, 0}, 4},
        {{5, 3, 3, 0}, 1},
        {{5, 0, 0, 3}, 0},
        {{0, 5, 0, 0}, 2},
        {{0, 5, 4, 0}, 3},
        {{4, 5, 0, 0}, 2},
        {{0, 4, 5, 0}, 4},
        {{0, 0, 5, 4}, 5},
        {{0, 0, 4, 5}, 6},
        {{4, 0, 0, 5}, 7},
        {{-7, -3, -9, -3}, 3},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            // Depths are written directly, without ProjectMapCorners, so ties can be set up
            // exactly.
            Render.MapCorners[k].depth = c.depths[k];
        }
        EXPECT_EQ(ChooseDrawOrder(), c.order)
            << c.depths[0] << " " << c.depths[1] << " " << c.depths[2] << " " << c.depths[3];
    }
}

TEST(DrawOrder, FullTurnPassesEveryOrderFor45Degrees) {
    RenderScene scene;
    scene.Use(320);
    std::vector<int16_t> orders;
    for (int yaw = 0; yaw < 360; ++yaw) {
        orders.push_back(OrderFor(ViewFromAngles(yaw, 30.0)));
    }
    // Looking along +z the far edge is row 0 (corners 0 and 1); turning right
    // brings corner 1, then 2, 3 and 0 to the back.
    const int16_t expectedAt[8] = {2, 3, 4, 5, 6, 7, 0, 1};
    int changes = 0;
    for (int yaw = 0; yaw < 360; ++yaw) {
        const int k = yaw / 45;
        if (yaw % 45 != 0) {
            EXPECT_EQ(orders[yaw], expectedAt[k]) << "yaw " << yaw;
        } else {
            // On a boundary two corners tie, and the tie picks one neighbour.
            EXPECT_TRUE(orders[yaw] == expectedAt[k] || orders[yaw] == expectedAt[(k + 7) % 8])
                << "yaw " << yaw;
        }
        // The modulo compares yaw 359 with yaw 0, so the change that closes the circle is counted
        // too.
        const int16_t next = orders[(yaw + 1) % 360];
        if (next != orders[yaw]) {
            ++changes;
            EXPECT_EQ(next, (orders[yaw] + 1) % 8) << "yaw " << yaw;
        }
    }
    EXPECT_EQ(changes, 8);
}

// Grid (row, column) of a byte offset.
struct GridPoint {
    int row;
    int column;
    bool operator==(const GridPoint&) const = default;
};
GridPoint PointAt(int32_t offset) {
    // Cells are two bytes wide and stored row by row: with 7 points a side, offset 96 is cell 48,
    // which is row 6, column 6.
    return {offset / 2 / Terrain.GridSize, offset / 2 % Terrain.GridSize};
}
GridPoint CornerPoint(int corner) {
    const int last = Terrain.GridSize - 1;
    const GridPoint points[4] = {{0, 0}, {0, last}, {last, last}, {last, 0}};
    return points[corner];
}

// Every order visits each grid point once, starts at the deepest corner,
// runs its first line towards the second deepest and moves line by line away
// from that edge; the walked view position stays within rounding of the
// direct transform of each point.
TEST(Traversal, EveryOrderWalksTheWholeGridFromItsFarCorner) {
    RenderScene scene;
    const int n = 7;
    const double r = 1.5;
    scene.Use(n, r);
    // Neither angle is a multiple of 90 degrees, so moving along either map axis changes all three
    // view coordinates and a swapped term would show.
    Camera.ViewTransform = ViewFromAngles(37.0, 21.0, 123, -456, 2000);
    const ViewTransformRecord& v = Camera.ViewTransform;
    // The corners lie 25 x n from the centre, so n points share n - 1 gaps: 350 / 6 = 58.33 here,
    // not the mesh spacing of 50.
    const double step = 50.0 * n / (n - 1);

    for (int16_t order = 0; order < 8; ++order) {
        TraversalSetup walk;
        SetUpTraversal(walk, order);
        const int f = order / 2;
        const int s = (order % 2 == 0) ? (f + 3) % 4 : (f + 1) % 4;
        const int other = (order % 2 == 0) ? (f + 1) % 4 : (f + 3) % 4;

        std::set<int32_t> seen;
        int32_t line = walk.firstLineOffset;
        for (int i = 0; i < n; ++i) {
            int32_t offset = line + walk.firstPointOffset;
            // The 64-bit copies keep the running sums from wrapping, and leave the line's start
            // untouched for the line step below.
            int64_t x = walk.startX, y = walk.startY, z = walk.startZ;
            for (int j = 0; j < n; ++j) {
                ASSERT_GE(offset, 0);
                ASSERT_LT(offset, 2 * n * n);
                seen.insert(offset);
                const GridPoint p = PointAt(offset);
                if (i == 0 && j == 0) {
                    EXPECT_EQ(p, CornerPoint(f)) << "order " << order;
                }
                if (i == 0 && j == n - 1) {
                    EXPECT_EQ(p, CornerPoint(s)) << "order " << order;
                }
                if (i == n - 1 && j == 0) {
                    EXPECT_EQ(p, CornerPoint(other)) << "order " << order;
                }
                const double wx = r * (-25.0 * n + p.column * step);
                const double wz = 25.0 * n - p.row * step;
                const double vx = (wx * v.rot[0][0] + wz * v.rot[2][0]) / 16384.0 + v.offset[0];
                // View y uses the row already scaled by 5/6, matched by the scaled offset; the
                // plain rot entries would not agree with the walk.
                const double vy =
                    (wx * v.rotYScaled[0] + wz * v.rotYScaled[2]) / 16384.0 + v.offsetYScaled;
                const double vz = (wx * v.rot[0][2] + wz * v.rot[2][2]) / 16384.0 + v.offset[2];
                EXPECT_NEAR(x / 65536.0, vx, 2.0) << "order " << order;
                EXPECT_NEAR(y / 65536.0, vy, 2.0) << "order " << order;
                EXPECT_NEAR(z / 65536.0, vz, 2.0) << "order " << order;
                x += walk.pointStepX;
                y += walk.pointStepY;
                z += walk.pointStepZ;
                offset += walk.pointStride;
            }
            walk.startX += walk.lineStepX;
            walk.startY += walk.lineStepY;
            walk.startZ += walk.lineStepZ;
            line += walk.lineStride;
        }
        // There are n x n visits, so a set of that size means no offset came up twice.
        EXPECT_EQ(seen.size(), static_cast<size_t>(n * n)) << "order " << order;

        // Each flag is set exactly when that direction runs towards lower rows or columns. Order 2
        // goes from corner 1 to corner 0, so its points run backwards while its lines run down the
        // rows.
        const bool nextLine = order >= 3 && order <= 6;
        const bool nextPoint = order == 2 || order == 4 || order == 5 || order == 7;
        EXPECT_EQ(Render.ColorFromNextLine, nextLine ? 1 : 0) << "order " << order;
        EXPECT_EQ(Render.ColorFromNextPoint, nextPoint ? 1 : 0) << "order " << order;
    }
}

TEST(Traversal, IdentityViewOfTheLargestMap) {
    RenderScene scene;
    scene.Use(320);
    Camera.ViewTransform = IdentityView(7, -1666, 6000);
    TraversalSetup walk;
    SetUpTraversal(walk, 1);
    // 16000 x 65536 / 319, truncated.
    EXPECT_EQ(walk.pointStepX, 3287072); // 50.157 in 16.16
    EXPECT_EQ(walk.pointStepY, 0);
    EXPECT_EQ(walk.pointStepZ, 0);
    EXPECT_EQ(walk.lineStepZ, -3287072);
    EXPECT_EQ(walk.lineStepX, 0);
    EXPECT_EQ(walk.lineStepY, 0);
    EXPECT_EQ(walk.startX, (-8000 + 7) * 65536);
    EXPECT_EQ(walk.startY, -1666 * 65536);
    EXPECT_EQ(walk.startZ, (8000 + 6000) * 65536);
    EXPECT_EQ(walk.firstPointOffset, 0);
    EXPECT_EQ(walk.pointStride, 2);
    EXPECT_EQ(walk.firstLineOffset, 0);
    EXPECT_EQ(walk.lineStride, 640);

    // Order 4 starts at the last cell and walks back up the columns.
    SetUpTraversal(walk, 4);
    // Only the sum is checked, since the two offsets together locate the first cell: 204798, the
    // last two bytes of a 204800-byte grid.
    EXPECT_EQ(walk.firstLineOffset + walk.firstPointOffset, 320 * 638 + 638);
    EXPECT_EQ(walk.pointStride, -640);
    EXPECT_EQ(walk.lineStride, -2);
}

TEST(Traversal, TwoPointMapStepsByOneHundred) {
    RenderScene scene;
    scene.Use(2, 0.5);
    Camera.ViewTransform = IdentityView(0, 0, 0);
    TraversalSetup walk;
    SetUpTraversal(walk, 1);
    EXPECT_EQ(walk.startX, -25 * 65536); // x is 50 scaled by r = 0.5
    EXPECT_EQ(walk.startZ, 50 * 65536);
    EXPECT_EQ(walk.pointStepX, 50 * 65536);
    EXPECT_EQ(walk.lineStepZ, -100 * 65536);
    EXPECT_EQ(walk.pointStride, 2);
    EXPECT_EQ(walk.lineStride, 4);
}

TEST(Traversal, WidestSpanStaysIn32Bits) {
    RenderScene scene;
    scene.Use(320, 2.0);
    // These entries are plus and minus 1.0 in the 14-bit fraction format, the largest a rotation
    // can hold. The x span of 32000 gives 32000 x 65536 = 2,097,152,000, just under the 32-bit
    // limit of 2,147,483,647.
    for (const int16_t entry : {16384, -16384}) {
        Camera.ViewTransform = {};
        Camera.ViewTransform.rot[0][0] = entry;
        Camera.ViewTransform.rot[0][2] = entry;
        TraversalSetup walk;
        SetUpTraversal(walk, 1);
        // 128,000 x 16,384 / 319, truncated toward zero.
        const int32_t expected = entry > 0 ? 6574144 : -6574144;
        EXPECT_EQ(walk.pointStepX, expected);
        EXPECT_EQ(walk.pointStepZ, expected);
        EXPECT_EQ(walk.startX, (entry > 0 ? -16000 : 16000) * 65536);
        // Walking back from column N-1 the span changes sign.
        SetUpTraversal(walk, 2);
        EXPECT_EQ(walk.pointStepX, -expected);
    }
}

} // namespace
