// Point projection and the point renderer.
#include <gtest/gtest.h>

#include "tests/render/render_scene.h"
#include "viewer/render/point_mode.h"

namespace {

PointProjection Project(int16_t x, int16_t y, int16_t d, int16_t limit = PointNearLimit,
                        uint16_t cell = 0) {
    const int16_t f = FocalLength;
    return ProjectPoint(cell, x * 65536, y * 65536, d * 65536, limit, f);
}

TEST(ProjectPoint, NearTestAndRounding) {
    RenderScene scene;
    scene.Use(2);
    BuildBandOffsets(); // all heights 0: no band offsets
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
        const PointProjection p = Project(c.x, c.y, c.d, c.limit);
        EXPECT_EQ(p.depth, c.d);
        EXPECT_EQ(p.projected, c.projected) << c.x << " " << c.y << " " << c.d;
        if (c.projected && p.projected) {
            EXPECT_EQ(p.column, c.column) << c.x << " " << c.y << " " << c.d;
            EXPECT_EQ(p.row, c.row) << c.x << " " << c.y << " " << c.d;
        }
    }
}

TEST(ProjectPoint, ZoomDividesAfreshForTheNewFocalLength) {
    RenderScene scene;
    scene.Use(2);
    BuildBandOffsets();
    // The quotient of each depth is kept from frame to frame; a zoom in, out
    // and back must project as a fresh division does.
    for (const int16_t f : {220, 300, 47, 220}) {
        FocalLength = f;
        for (const int16_t d : {300, 1000, 4096}) {
            const PointProjection p = Project(1000, -700, d);
            const double q = static_cast<double>(f) / d;
            EXPECT_EQ(p.column, 160 + RoundHalfEven(1000 * q)) << f << " " << d;
            EXPECT_EQ(p.row, 100 - RoundHalfEven(-700 * q)) << f << " " << d;
        }
    }
}

TEST(ProjectPoint, IntegerPartsRoundDownAndBandOffsetsWrap) {
    RenderScene scene;
    scene.Use(2);
    BandOffsets[5] = {10, -20, 30};
    // -1/65536 has the integer part -1; 65535/65536 has 0.
    PointProjection p = ProjectPoint(0x0305, -1, 65535, 190 * 65536, 32, 220);
    EXPECT_TRUE(p.projected);
    EXPECT_EQ(p.depth, 220);
    EXPECT_EQ(p.column, 160 + 9);
    EXPECT_EQ(p.row, 100 + 20);
    // A depth that wraps past 32767 is behind the viewer.
    BandOffsets[6] = {0, 0, 1};
    p = ProjectPoint(0x0006, 0, 0, 32767 * 65536, 32, 220);
    EXPECT_EQ(p.depth, -32768);
    EXPECT_FALSE(p.projected);
}

TEST(BandOffsets, HeightRowOfTheTransformRoundedDown) {
    RenderScene scene;
    scene.Use(2);
    ViewTransform = ViewFromAngles(0.0, 30.0);
    HeightScaleTable[1] = -1;
    HeightScaleTable[2] = 120;
    BuildBandOffsets();
    // Up entry 14189 x 5/6 = 11824, depth entry -8192.
    EXPECT_EQ(BandOffsets[0].y, 0);
    EXPECT_EQ(BandOffsets[1].y, -1); // -11824 >> 14
    EXPECT_EQ(BandOffsets[1].z, 0);  // 8192 >> 14
    EXPECT_EQ(BandOffsets[2].x, 0);
    EXPECT_EQ(BandOffsets[2].y, 86); // 1,418,880 >> 14
    EXPECT_EQ(BandOffsets[2].z, -60);
}

// A two-point map whose point (0, 0), colour 0x21, is seen at view (x, y, F);
// the other points have colours 0x22..0x24 and fall elsewhere.
struct PointScene : RenderScene {
    void Place(int16_t x, int16_t y) {
        Use(2);
        Cell(0, 0) = 0x2100;
        Cell(0, 1) = 0x2200;
        Cell(1, 0) = 0x2300;
        Cell(1, 1) = 0x2400;
        ViewTransform = IdentityView(static_cast<int16_t>(x + 50), y, 170);
        DrawOrder = 1;
    }
};

TEST(DrawPoints, FixedScreenBounds) {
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
        DrawPoints();
        EXPECT_EQ(scene.CountColor(0x21), c.drawn ? 1 : 0) << c.x << " " << c.y;
        if (c.drawn) {
            EXPECT_EQ(scene.Pixel(c.column, c.row), 0x21) << c.x << " " << c.y;
        }
    }
}

TEST(DrawPoints, HeightLiftsThePointInItsOwnColour) {
    PointScene scene;
    scene.Place(0, 0);
    HeightScaleTable[5] = 120; // 120 x 13653 >> 14 = 99 rows up
    scene.Cell(0, 0) = 0x2105;
    DrawPoints();
    EXPECT_EQ(scene.Pixel(160, 1), 0x21);
    EXPECT_EQ(scene.CountColor(0x21), 1);
}

TEST(DrawPoints, LaterPointWinsThePixel) {
    // Points (0, 0) at depth 220 and (1, 0) at depth 120 both fall on (160, 100).
    PointScene scene;
    scene.Place(0, 0);
    DrawPoints(); // row 0 first
    EXPECT_EQ(scene.Pixel(160, 100), 0x23);
    scene.Clear();
    DrawOrder = 6; // row 1 first
    DrawPoints();
    EXPECT_EQ(scene.Pixel(160, 100), 0x21);
}

TEST(DrawPoints, PointCountGrowsByTheGridPerFrame) {
    for (const int n : {320, 200, 2}) {
        RenderScene scene;
        scene.Use(n);
        ViewTransform = ViewFromAngles(10.0, 14.0, 0, -2000, 6000);
        PointCount = 5;
        DrawPoints();
        EXPECT_EQ(PointCount, 5 + n * n);
        DrawPoints();
        EXPECT_EQ(PointCount, 5 + 2 * n * n);
    }
}

} // namespace
