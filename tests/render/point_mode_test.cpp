// Point projection and the point renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/render/render_scene.h"
#include "tests/support/vector_targets.h"
#include "viewer/render/point_mode.h"

namespace {

// The projection and the point walk on every vector target.
class ProjectNextLineTest : public OnVectorTargets<> {};
class DrawPointsTest : public OnVectorTargets<> {};
INSTANTIATE_VECTOR_TARGETS(ProjectNextLineTest);
INSTANTIATE_VECTOR_TARGETS(DrawPointsTest);

// A walk of one line of points from the 16.16 view position start, stepping
// by step, over the cells given in walk order, laid out in the grid
// cellStep cells apart (backwards when negative), with the height row up.
struct OneLine {
    std::vector<uint16_t> grid;
    LineWalk walk = {};
    LineProjection out = {};

    OneLine(const std::vector<uint16_t>& cells, const int32_t start[3], const int32_t step[3],
            int16_t limit = PointNearLimit, int16_t focal = 220, const int16_t up[3] = nullptr,
            int32_t cellStep = 1) {
        const int32_t n = static_cast<int32_t>(cells.size());
        const int32_t first = cellStep < 0 ? (n - 1) * -cellStep : 0;
        grid.assign(static_cast<size_t>(n) * std::abs(cellStep), 0xFFFF);
        for (int32_t k = 0; k < n; ++k) {
            grid[static_cast<size_t>(first + k * cellStep)] = cells[static_cast<size_t>(k)];
        }
        walk.setup.startX = start[0];
        walk.setup.startY = start[1];
        walk.setup.startZ = start[2];
        walk.setup.pointStepX = step[0];
        walk.setup.pointStepY = step[1];
        walk.setup.pointStepZ = step[2];
        walk.setup.firstPointOffset = 2 * first;
        walk.setup.pointStride = 2 * cellStep;
        walk.n = n;
        walk.grid = grid.data();
        if (up != nullptr) {
            walk.upX = up[0];
            walk.upY = up[1];
            walk.upZ = up[2];
        }
        walk.nearLimit = limit;
        walk.focal = focal;
        TakeWalkTables(walk);
        ProjectNextLine(walk, out);
    }
};

// The single point at integer view position (x, y, d).
OneLine Project(int16_t x, int16_t y, int16_t d, int16_t limit = PointNearLimit,
                int16_t focal = 220) {
    const int32_t start[3] = {x * 65536, y * 65536, d * 65536};
    const int32_t step[3] = {0, 0, 0};
    return OneLine({0}, start, step, limit, focal);
}

TEST_P(ProjectNextLineTest, NearTestAndRounding) {
    RenderScene scene;
    scene.Use(2); // all heights 0: no band offsets
    struct Case {
        int16_t x, y, d, limit;
        bool projected;
        int32_t column, row;
    };
    const Case cases[] = {
        // At depth F the scale is 1, whatever x and y.
        {300, -250, 220, 32, true, 460, 350},
        {-5000, 4000, 220, 32, true, -4840, -3900},
        {0, 0, 31, 32, false, 0, 0},
        // Depth 32: only -F <= x, y < F pass; -220 x 6.875 = -1512.5 rounds to even.
        {-220, 0, 32, 32, true, -1352, 100},
        {220, 0, 32, 32, false, 0, 0},
        {0, -220, 32, 32, true, 160, 1612},
        {0, 220, 32, 32, false, 0, 0},
        {219, -220, 219, 32, true, 380, 321},
        // The surface limit.
        {0, 0, 16, 16, true, 160, 100},
        {0, 0, 15, 16, false, 0, 0},
        {0, 0, 16, 32, false, 0, 0},
        // Depths 0 and below are never projected.
        {0, 0, 0, 16, false, 0, 0},
        {5, 5, -300, 16, false, 0, 0},
        // q = 0.5: halves go to the even neighbour.
        {3, 1, 440, 32, true, 162, 100},
        {5, 3, 440, 32, true, 162, 98},
        {-3, -5, 440, 32, true, 158, 102},
        // x times the rounded q = F / d, not x * F / d: -612 x (220 / 288)
        // is just above -467.5 and -819 x (220 / 360) just below -500.5.
        {-612, 0, 288, 32, true, -307, 100},
        {0, -819, 360, 32, true, 160, 601},
    };
    for (const Case& c : cases) {
        const OneLine p = Project(c.x, c.y, c.d, c.limit);
        EXPECT_EQ(p.out.projected[0] != 0, c.projected) << c.x << " " << c.y << " " << c.d;
        if (c.projected && p.out.projected[0] != 0) {
            EXPECT_EQ(p.out.column[0], c.column) << c.x << " " << c.y << " " << c.d;
            EXPECT_EQ(p.out.row[0], c.row) << c.x << " " << c.y << " " << c.d;
        }
    }
}

TEST_P(ProjectNextLineTest, ScaleIsTheQuotientOfTheFocalLength) {
    // The zoom's focal lengths and the tests' own, each depth divided afresh.
    for (const int16_t f : {220, 300, 47, 800, 220}) {
        for (const int16_t d : {300, 1000, 4096, 32767}) {
            const OneLine p = Project(1000, -700, d, PointNearLimit, f);
            const double q = static_cast<double>(f) / d;
            EXPECT_EQ(p.out.column[0], 160 + RoundHalfEven(1000 * q)) << f << " " << d;
            EXPECT_EQ(p.out.row[0], 100 - RoundHalfEven(-700 * q)) << f << " " << d;
        }
    }
}

TEST_P(ProjectNextLineTest, IntegerPartsRoundDownAndBandOffsetsWrap) {
    RenderScene scene;
    scene.Use(2);
    Camera.ViewTransform = ViewFromAngles(0.0, 30.0);
    const ViewTransformRecord& v = Camera.ViewTransform;
    const int16_t up[3] = {v.rot[1][0], v.rotYScaled[1], v.rot[1][2]};
    // Up entries 0, 14189 x 5/6 = 11824 and depth entry -8192: band 1 (height
    // -1) lies at (0, -1, 0), band 2 (height 120) at (0, 86, -60), each
    // product shifted right, rounding down.
    Terrain.HeightScaleTable[1] = -1;
    Terrain.HeightScaleTable[2] = 120;
    // At depth F the scale is 1: -1/65536 has the integer part -1 and
    // 65535/65536 has 0.
    const int32_t start1[3] = {-1, 65535, 220 * 65536};
    const int32_t step[3] = {0, 0, 0};
    const OneLine p1({0x0301}, start1, step, PointNearLimit, 220, up);
    EXPECT_TRUE(p1.out.projected[0]);
    EXPECT_EQ(p1.out.cell[0], 0x0301);
    EXPECT_EQ(p1.out.column[0], 160 - 1);
    EXPECT_EQ(p1.out.row[0], 100 + 1);
    const int32_t start2[3] = {0, 0, 280 * 65536};
    const OneLine p2({0x0302}, start2, step, PointNearLimit, 220, up);
    EXPECT_EQ(p2.out.column[0], 160);
    EXPECT_EQ(p2.out.row[0], 100 - 86);
    // A depth that wraps past 32767 is behind the viewer: band 3 lies one
    // unit deeper (height 2 x 8192 >> 14).
    Terrain.HeightScaleTable[3] = 2;
    const int16_t deeper[3] = {0, 0, 8192};
    const int32_t start3[3] = {0, 0, 32767 * 65536};
    const OneLine p3({0x0303}, start3, step, PointNearLimit, 220, deeper);
    EXPECT_FALSE(p3.out.projected[0]);
}

TEST_P(ProjectNextLineTest, PointsStepInWrappingSixteenSixteen) {
    RenderScene scene;
    scene.Use(2);
    // A line of 300 points whose x passes 2^31 and wraps, with depths
    // falling through the near limit and below 0; every point as one
    // repeated 32-bit addition of the steps finds it.
    const int32_t start[3] = {0x7F000000, -3 * 65536 - 7, 900 * 65536};
    const int32_t step[3] = {0x00F00001, 40000, -5 * 65536 + 3};
    std::vector<uint16_t> cells(300);
    for (size_t k = 0; k < cells.size(); ++k) {
        cells[k] = static_cast<uint16_t>(k * 0x0101);
    }
    const OneLine line(cells, start, step);
    int32_t x = start[0], y = start[1], z = start[2];
    for (size_t k = 0; k < cells.size(); ++k) {
        const OneLine one = Project(Wrap16(Sar(x, 16)), Wrap16(Sar(y, 16)), Wrap16(Sar(z, 16)));
        ASSERT_EQ(line.out.cell[k], cells[k]) << k;
        ASSERT_EQ(line.out.projected[k], one.out.projected[0]) << k;
        if (one.out.projected[0] != 0) {
            ASSERT_EQ(line.out.column[k], one.out.column[0]) << k;
            ASSERT_EQ(line.out.row[k], one.out.row[0]) << k;
        }
        x = WrapAdd32(x, step[0]);
        y = WrapAdd32(y, step[1]);
        z = WrapAdd32(z, step[2]);
    }
}

TEST_P(ProjectNextLineTest, EveryBandsHeightAlongAndAcrossTheRows) {
    // Lines read in blocks (the cells and the heights of their bands at
    // once) against the same points one at a time, over every band, heights
    // of both signs, and a line long enough to leave a remainder; along a
    // row either way and across the rows.
    RenderScene scene;
    scene.Use(2);
    for (int b = 0; b < 256; ++b) {
        Terrain.HeightScaleTable[b] = static_cast<int16_t>((b * 2654435761u) >> 20) - 2048;
    }
    Camera.ViewTransform = ViewFromAngles(20.0, 35.0);
    const ViewTransformRecord& v = Camera.ViewTransform;
    const int16_t up[3] = {v.rot[1][0], v.rotYScaled[1], v.rot[1][2]};
    std::vector<uint16_t> cells(317);
    for (size_t k = 0; k < cells.size(); ++k) {
        cells[k] = static_cast<uint16_t>((k & 0xFF) << 8 | ((k * 7 + 3) & 0xFF));
    }
    const int32_t start[3] = {-40 * 65536, 30 * 65536, 1500 * 65536};
    const int32_t step[3] = {65536 + 123, -20000, -3 * 65536};
    const int32_t still[3] = {0, 0, 0};
    for (const int32_t cellStep : {1, -1, 317, -317}) {
        const OneLine line(cells, start, step, PointNearLimit, 220, up, cellStep);
        int32_t at[3] = {start[0], start[1], start[2]};
        for (size_t k = 0; k < cells.size(); ++k) {
            const OneLine one({cells[k]}, at, still, PointNearLimit, 220, up);
            ASSERT_EQ(line.out.cell[k], cells[k]) << cellStep << " " << k;
            ASSERT_EQ(line.out.projected[k], one.out.projected[0]) << cellStep << " " << k;
            if (one.out.projected[0] != 0) {
                ASSERT_EQ(line.out.column[k], one.out.column[0]) << cellStep << " " << k;
                ASSERT_EQ(line.out.row[k], one.out.row[0]) << cellStep << " " << k;
            }
            for (int j = 0; j < 3; ++j) {
                at[j] = WrapAdd32(at[j], step[j]);
            }
        }
    }
}

// A line is left unprojected only when none of its points is projected: over
// random lines about the near limit, some wrapping their 16.16 depths or
// their 16-bit depths, with heights of both signs; the lines it calls wholly
// near project no point, and it finds many of them.
TEST_P(ProjectNextLineTest, LinesWhollyNearProjectNoPoint) {
    RenderScene scene;
    scene.Use(2);
    uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>(seed >> 1);
    };
    int wholly = 0;
    for (int i = 0; i < 3000; ++i) {
        for (int16_t& h : Terrain.HeightScaleTable) {
            h = static_cast<int16_t>(next() % 4001 - 2000);
        }
        const int32_t n = 1 + next() % 320;
        std::vector<uint16_t> cells(static_cast<size_t>(n));
        for (uint16_t& c : cells) {
            c = static_cast<uint16_t>(next());
        }
        const int16_t up[3] = {static_cast<int16_t>(next() % 32768 - 16384),
                               static_cast<int16_t>(next() % 32768 - 16384),
                               static_cast<int16_t>(next() % 32768 - 16384)};
        // Depths about the near limit, or anywhere; steps small or large.
        const int32_t z = i % 3 == 0 ? next() : (next() % 600 - 500) * 65536 + next() % 65536;
        const int32_t dz = i % 4 == 0 ? next() : next() % 200001 - 100000;
        const int32_t start[3] = {next() % (400 * 65536), next() % (400 * 65536), z};
        const int32_t step[3] = {next() % 100000, next() % 100000, dz};
        LineWalk walk = {};
        walk.setup.startZ = z;
        walk.setup.pointStepZ = dz;
        walk.n = n;
        walk.upZ = up[2];
        walk.nearLimit = PointNearLimit;
        TakeWalkTables(walk);
        const bool near = LineWhollyNear(walk);
        const OneLine line(cells, start, step, PointNearLimit, 220, up);
        if (near) {
            ++wholly;
            for (int32_t k = 0; k < n; ++k) {
                ASSERT_EQ(line.out.projected[k], 0) << "line " << i << " point " << k;
            }
        }
    }
    EXPECT_GT(wholly, 100);
}

// A two-point map whose point (0, 0), colour 0x21, is seen at view (x, y, F);
// the other points have colours 0x22..0x24 and fall elsewhere.
struct PointScene : RenderScene {
    void Place(int16_t x, int16_t y, int16_t depth = 220) {
        Use(2);
        Cell(0, 0) = 0x2100;
        Cell(0, 1) = 0x2200;
        Cell(1, 0) = 0x2300;
        Cell(1, 1) = 0x2400;
        Camera.ViewTransform =
            IdentityView(static_cast<int16_t>(x + 50), y, static_cast<int16_t>(depth - 50));
        Render.DrawOrder = 1;
    }
};

TEST_P(DrawPointsTest, FixedScreenBounds) {
    struct Case {
        int16_t x, y;
        bool drawn;
        int column, row;
    };
    const Case cases[] = {
        {-161, 0, false, 0, 0},   {-160, 0, true, 0, 100}, {159, 0, true, 319, 100},
        {160, 0, false, 0, 0},    {0, 101, false, 0, 0},   {0, 100, true, 160, 0},
        {0, -99, true, 160, 199}, {0, -100, false, 0, 0},
    };
    for (const Case& c : cases) {
        PointScene scene;
        scene.Place(c.x, c.y);
        DrawPoints(scene.raster);
        EXPECT_EQ(scene.CountColor(0x21), c.drawn ? 1 : 0) << c.x << " " << c.y;
        if (c.drawn) {
            EXPECT_EQ(scene.Pixel(c.column, c.row), 0x21) << c.x << " " << c.y;
        }
    }
}

// Nearer than the focal length F only the window -F..F-1 in x and y is
// projected, though the screen shows more where F is short.
TEST_P(DrawPointsTest, WindowNearerThanTheFocalLength) {
    struct Case {
        int16_t focal, x, y, depth;
        bool drawn;
        int column, row;
    };
    const Case cases[] = {
        {100, 100, 0, 80, false, 0, 0},  {100, 99, 0, 80, true, 284, 100},
        {100, -101, 0, 80, false, 0, 0}, {100, -100, 0, 80, true, 35, 100},
        {60, 0, 60, 50, false, 0, 0},    {60, 0, 59, 50, true, 160, 29},
        {60, 0, 60, 60, true, 160, 40},
    };
    for (const Case& c : cases) {
        PointScene scene;
        scene.Place(c.x, c.y, c.depth);
        Camera.FocalLength = c.focal;
        DrawPoints(scene.raster);
        EXPECT_EQ(scene.CountColor(0x21), c.drawn ? 1 : 0) << c.focal << " " << c.x << " " << c.y;
        if (c.drawn) {
            EXPECT_EQ(scene.Pixel(c.column, c.row), 0x21) << c.focal << " " << c.x << " " << c.y;
        }
    }
}

TEST_P(DrawPointsTest, HeightLiftsThePointInItsOwnColor) {
    PointScene scene;
    scene.Place(0, 0);
    Terrain.HeightScaleTable[5] = 120; // 120 x 13653 >> 14 = 99 rows up
    scene.Cell(0, 0) = 0x2105;
    DrawPoints(scene.raster);
    EXPECT_EQ(scene.Pixel(160, 1), 0x21);
    EXPECT_EQ(scene.CountColor(0x21), 1);
}

TEST_P(DrawPointsTest, LaterPointWinsThePixel) {
    // Points (0, 0) at depth 220 and (1, 0) at depth 120 both fall on (160, 100).
    PointScene scene;
    scene.Place(0, 0);
    DrawPoints(scene.raster); // row 0 first
    EXPECT_EQ(scene.Pixel(160, 100), 0x23);
    scene.Clear();
    Render.DrawOrder = 6; // row 1 first
    DrawPoints(scene.raster);
    EXPECT_EQ(scene.Pixel(160, 100), 0x21);
}

TEST_P(DrawPointsTest, PointCountGrowsByTheGridPerFrame) {
    for (const int n : {320, 200, 2}) {
        RenderScene scene;
        scene.Use(n);
        Camera.ViewTransform = ViewFromAngles(10.0, 14.0, 0, -2000, 6000);
        Shared.PointCount = 5;
        DrawPoints(scene.raster);
        EXPECT_EQ(Shared.PointCount, 5 + n * n);
        DrawPoints(scene.raster);
        EXPECT_EQ(Shared.PointCount, 5 + 2 * n * n);
    }
}

} // namespace
