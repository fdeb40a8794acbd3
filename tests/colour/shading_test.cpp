#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/vector_targets.h"
#include "viewer/colour/palette.h"
#include "viewer/colour/shading.h"
#include "viewer/frame/shared_state.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

namespace {

// Bands 1..4 stand at these heights (50 = one grid step); band 0, no data,
// at 0. Each band's ramp starts at its own colour, band 4's near the top of
// the byte so that its shades wrap.
class ShadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TearDown();
        Terrain.HeightScaleTable[1] = 100;
        Terrain.HeightScaleTable[2] = 150;
        Terrain.HeightScaleTable[3] = 100;
        Terrain.HeightScaleTable[4] = 50;
        Palette.BandColorTable[0] = 0x0101;
        Palette.BandColorTable[1] = 0x0808;
        Palette.BandColorTable[2] = 0x1010;
        Palette.BandColorTable[3] = 0x1818;
        Palette.BandColorTable[4] = 0xFDFD;
    }
    // The terrain, the palette, the light and the shading's own state back to
    // program start.
    void TearDown() override {
        Terrain = {};
        Palette = {};
        Shared = {};
        Shading = {};
    }

    // Shades a grid of the given bands (row by row) with colour bytes 0xEE.
    void Shade(const std::vector<uint8_t>& bands, int16_t size) {
        grid.clear();
        for (uint8_t band : bands) {
            grid.push_back(static_cast<uint16_t>(0xEE00 | band));
        }
        Terrain.HeightGrid = grid.data();
        Terrain.GridSize = size;
        ShadeGrid();
    }
    // Sets the light vector for ShadeCell through a grid of one flat cell.
    void Light(int16_t azimuth, int16_t elevation) {
        Shared.LightAzimuth = azimuth;
        Shared.LightElevation = elevation;
        Shade({1, 1, 1, 1}, 2);
    }
    int Color(int r, int c) const { return grid[r * Terrain.GridSize + c] >> 8; }
    int Band(int r, int c) const { return grid[r * Terrain.GridSize + c] & 0xFF; }

    std::vector<uint16_t> grid;
};

TEST_F(ShadingTest, LightVectorFromAzimuthAndElevation) {
    Light(60, 40);
    EXPECT_NEAR(Shading.LightVector[0], 0.5, 1e-12);
    EXPECT_NEAR(Shading.LightVector[1], -0.8660254037844386, 1e-12);
    EXPECT_NEAR(Shading.LightVector[2], -0.766044443118978, 1e-12);
    EXPECT_NEAR(Shading.LightVector[3], 0.6427876096865393, 1e-12);
    EXPECT_EQ(Shading.ShadeScale, -7.5);
}

TEST_F(ShadingTest, ShadeOfACellBySlopeAndLight) {
    struct Case {
        int16_t azimuth;
        int16_t elevation;
        int16_t shades;
        uint8_t b0, b1, b2; // heights: 1 -> 100, 2 -> 150, 3 -> 100, 4 -> 50, 0 -> 0
        int16_t expected;
    };
    const Case cases[] = {
        {60, 40, 8, 1, 1, 1, 4}, // flat
        {60, 40, 8, 1, 3, 3, 4}, // flat across bands of the same height
        {60, 40, 8, 1, 2, 1, 6}, // rising one step towards higher columns
        {60, 40, 8, 1, 4, 1, 0}, // falling one step: faces away
        {60, 40, 8, 1, 0, 1, 0}, // a neighbour without data stands at 0
        {90, 40, 8, 1, 1, 1, 4}, // flat, whatever the azimuth
        {60, 90, 8, 1, 1, 1, 7}, // light overhead: the full colour
        {60, 90, 15, 1, 1, 1, 14},
        {60, 0, 8, 1, 1, 1, 0},  // light on the horizon
        {60, 40, 1, 1, 2, 1, 0}, // a single shade
        {0, 40, 8, 1, 1, 4, 7},  // azimuth 0 lights slopes facing higher rows
        {0, 40, 8, 1, 1, 2, 0},
        {90, 40, 8, 1, 2, 1, 7}, // azimuth 90 lights slopes facing lower columns
        {90, 40, 8, 1, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "azimuth " << c.azimuth << " elevation " << c.elevation << " shades "
                     << c.shades << " bands " << int{c.b0} << int{c.b1} << int{c.b2});
        Palette.ShadeCount = c.shades;
        Light(c.azimuth, c.elevation);
        EXPECT_EQ(ShadeCell(c.b0, c.b1, c.b2), c.expected);
    }
}

TEST_F(ShadingTest, FlatGridTakesOneShadeOfEachBand) {
    Shade({1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 3, 3}, 4);
    // The cells of band 1 before band 3 see a flat neighbour (same height).
    const int expected[4] = {12, 12, 28, 28};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(Color(r, c), expected[c]) << "cell (" << r << ", " << c << ")";
        }
    }
}

TEST_F(ShadingTest, EdgesAndCellsWithoutData) {
    // clang-format off
    const std::vector<uint8_t> bands = {
        1, 2, 4, 3, 1,
        1, 0, 1, 1, 0,
        4, 4, 2, 2, 2,
        3, 1, 1, 0, 2,
        0, 2, 3, 1, 1,
    };
    // clang-format on
    Shade(bands, 5);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(::testing::Message() << "cell (" << r << ", " << c << ")");
            const uint8_t b = bands[r * 5 + c];
            const int expected = b == 0
                                     ? 1
                                     : ((Palette.BandColorTable[b] & 0xFF) +
                                        ShadeCell(b, bands[r * 5 + c + 1], bands[r * 5 + c + 5])) &
                                           0xFF;
            EXPECT_EQ(Color(r, c), expected);
        }
    }
    // Spot checks: (0, 0) rises one step towards higher columns; (0, 1)
    // falls away from the light; (0, 2) takes shade 3 of band 4, whose ramp
    // starts at 253, and the sum wraps to 0.
    EXPECT_EQ(Color(0, 0), 8 + 6);
    EXPECT_EQ(Color(0, 1), 16 + 0);
    EXPECT_EQ(Color(0, 2), 0);

    // The last column takes the whole colour of its left neighbour, even
    // from another band; a cell without data there is colour 1.
    EXPECT_EQ(Color(0, 4), Color(0, 3));
    EXPECT_EQ(Color(1, 4), 1);
    EXPECT_EQ(Color(2, 4), Color(2, 3));
    EXPECT_EQ(Color(3, 4), Color(3, 3));
    EXPECT_EQ(Color(3, 3), 1);

    // The last row takes the colours of the row above, cells without data
    // excepted, the last column included.
    EXPECT_EQ(Color(4, 0), 1);
    for (int c = 1; c < 5; ++c) {
        EXPECT_EQ(Color(4, c), Color(3, c)) << "column " << c;
    }

    // The bands are left as they were.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Band(i / 5, i % 5), bands[i]);
    }
}

// Grids wide enough for the vector loops (whole vectors of cells) and their
// remainders, of bands from a few heights (pairs of steps repeat, so most
// cells find their shade kept) and of heights over the whole 16-bit range
// (steps that wrap), under several lights, over enough passes that the pass
// numbers run out and the kept shades are cleared, on every vector target:
// every colour must be the one ShadeCell gives.
class ShadingOnTargets : public OnVectorTargets<ShadingTest> {};
INSTANTIATE_VECTOR_TARGETS(ShadingOnTargets);

TEST_P(ShadingOnTargets, EveryColorIsTheOneOfShadeCell) {
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int heights = 0; heights < 2; ++heights) {
        for (int b = 1; b < 256; ++b) {
            Terrain.HeightScaleTable[b] = heights == 0 ? static_cast<int16_t>(50 * (next() % 5))
                                                       : static_cast<int16_t>(next() & 0xFFFF);
            Palette.BandColorTable[b] = static_cast<uint16_t>(0x0101 * (next() & 0xFF));
        }
        const int16_t n = 37;
        std::vector<uint8_t> bands(n * n);
        for (uint8_t& band : bands) {
            // One cell in eight without data.
            band = next() % 8 == 0 ? 0 : static_cast<uint8_t>(1 + next() % 255);
        }
        for (int pass = 0; pass < 70; ++pass) {
            Shared.LightAzimuth = static_cast<int16_t>(pass % 7 * 50);
            Shared.LightElevation = static_cast<int16_t>(pass % 5 * 20);
            Palette.ShadeCount = static_cast<int16_t>(1 + pass % 15);
            Shade(bands, n);
            for (int r = 0; r + 1 < n; ++r) {
                for (int c = 0; c + 1 < n; ++c) {
                    const uint8_t b = bands[r * n + c];
                    const int expected =
                        b == 0 ? 1
                               : ((Palette.BandColorTable[b] & 0xFF) +
                                  ShadeCell(b, bands[r * n + c + 1], bands[r * n + c + n])) &
                                     0xFF;
                    ASSERT_EQ(Color(r, c), expected) << "heights " << heights << " pass " << pass
                                                     << " cell (" << r << ", " << c << ")";
                }
            }
        }
    }
}

} // namespace
