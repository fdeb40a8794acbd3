#include "viewer/terrain/height_bands.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/vector_targets.h"
#include "tests/terrain/grid_block.h"
#include "viewer/terrain/map_loader.h"

namespace {

class HeightBandsTest : public GridBlockTest {
  protected:
    // An N x N map of no data in the loading layout, with a 50 m mesh.
    void EmptyMap(int n) {
        Terrain.GridSize = static_cast<int16_t>(n);
        Terrain.MeshSpacingNS = 50.15;
        for (int r = 0; r < 320; ++r) {
            for (int c = 0; c < 320; ++c) {
                Loaded(r, c) = 0;
            }
        }
    }
    void Normalise() {
        printed = Capture([] { NormaliseHeights(); });
    }
    // Band of final cell (r, c).
    int Band(int r, int c) { return Terrain.HeightGrid[r * Terrain.GridSize + c] & 0xFF; }

    Printed printed;
};

// The band pass's loops on every vector target.
class BandPass : public OnVectorTargets<HeightBandsTest> {};
INSTANTIATE_VECTOR_TARGETS(BandPass);

TEST_P(BandPass, BandsFromTheRangeOfNonzeroHeights) {
    struct Case {
        std::initializer_list<uint16_t> cells; // in scan order along row 0
        uint16_t range;
        std::initializer_list<int> bands;
    };
    const Case cases[] = {
        {{777, 777, 777}, 1000, {1, 1, 1}},
        {{1, 1001}, 1001, {1, 254}},
        {{11, 21, 31}, 1000, {1, 3, 6}},
        // The smallest height starts at 32,767: a map entirely above it is
        // scaled from there.
        {{40001, 41001}, 8235, {224, 254}},
        {{65535, 1}, 65535, {254, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        EmptyMap(100);
        int col = 0;
        for (uint16_t w : c.cells) {
            Loaded(0, col) = w;
            col += 2; // no-data cells in between
        }
        Normalise();
        EXPECT_EQ(Terrain.HeightRange, c.range);
        col = 0;
        for (int band : c.bands) {
            EXPECT_EQ(Band(0, col), band) << col;
            EXPECT_EQ(Band(0, col + 1), 0);
            col += 2;
        }
        EXPECT_EQ(Band(99, 99), 0);
    }
}

// Every height of a range sweep, on maps of each size class the band pass's
// loops meet (a whole number of vector widths and not), gets the band that
// dividing by the range gives: the smallest and largest ranges, one clamped
// to 1000, and a map whose heights all lie above 32,767.
TEST_P(BandPass, EveryHeightGetsTheDividedBand) {
    struct Case {
        int size;
        uint32_t low;
        uint32_t high;
    };
    const Case cases[] = {
        {320, 1, 65535}, {317, 5000, 5400}, {80, 2, 500}, {241, 40000, 65535}, {320, 1234, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EmptyMap(c.size);
        const uint32_t span = c.high - c.low + 1;
        int i = 0;
        for (int r = 0; r < c.size; ++r) {
            for (int col = 0; col < c.size; ++col, ++i) {
                // Every seventh cell holds no data; the sweep reaches both ends.
                Loaded(r, col) = i % 7 == 3 ? 0 : static_cast<uint16_t>(c.low + i * 7919u % span);
            }
        }
        Loaded(0, 0) = static_cast<uint16_t>(c.low);
        Loaded(0, 1) = static_cast<uint16_t>(c.high);
        std::vector<uint16_t> heights;
        for (int r = 0; r < c.size; ++r) {
            for (int col = 0; col < c.size; ++col) {
                heights.push_back(Loaded(r, col));
            }
        }
        Normalise();
        const uint32_t lowest = c.low < 32767 ? c.low : 32767;
        const uint32_t range = std::max<uint32_t>(c.high - lowest + 1, 1000);
        ASSERT_EQ(Terrain.HeightRange, range);
        for (size_t k = 0; k < heights.size(); ++k) {
            const int expected =
                heights[k] == 0 ? 0 : static_cast<int>((heights[k] - lowest) * 254 / range + 1);
            ASSERT_EQ(Terrain.HeightGrid[k] & 0xFF, expected) << k << ": " << heights[k];
        }
    }
}

TEST_P(BandPass, MapWithoutDataKeepsAllBandsZero) {
    EmptyMap(80);
    Normalise();
    EXPECT_EQ(Terrain.HeightRange, 32770); // 0 - 32,767 + 1 in 16 bits
    for (int i = 0; i < 80 * 80; ++i) {
        ASSERT_EQ(Terrain.HeightGrid[i] & 0xFF, 0) << i;
    }
}

TEST_P(BandPass, PacksRowsInPlaceAndKeepsHighBytes) {
    EmptyMap(200);
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 200; ++c) {
            Loaded(r, c) = static_cast<uint16_t>(1000 + r * 5 + c);
        }
    }
    Loaded(0, 200) = 0x3700; // outside the map: never read as a height
    Normalise();
    // Final cell (1, 0) is the word at byte offset 400, where loading cell
    // (0, 200) stood; only its low byte is written.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Terrain.HeightGrid);
    EXPECT_EQ(bytes[400], 5 * 254 / 1195 + 1);
    EXPECT_EQ(bytes[401], 0x37);
    EXPECT_EQ(Terrain.HeightRange, 1195); // (1000 + 995 + 199) - 1000 + 1
    for (int r : {0, 1, 100, 199}) {
        for (int c : {0, 1, 199}) {
            ASSERT_EQ(Band(r, c), (r * 5 + c) * 254 / 1195 + 1) << r << "," << c;
        }
    }
}

TEST_F(HeightBandsTest, PrintsProgressToOutputAndConsole) {
    EmptyMap(320);
    Normalise();
    EXPECT_EQ(printed.out, " \n\n" + std::string(32, 'o'));
    EXPECT_EQ(printed.err, std::string(32, '.') + "\r");

    EmptyMap(205);
    Normalise();
    EXPECT_EQ(printed.out, " \n\n" + std::string(20, 'o'));
    EXPECT_EQ(printed.err, std::string(21, '.') + "\r");
}

TEST_F(HeightBandsTest, HeightScaleTableFromRangeAndSpacing) {
    struct Case {
        double spacing;
        uint16_t range;
        std::initializer_list<std::pair<int, int16_t>> entries;
    };
    const Case cases[] = {
        // The converter's 50 m mesh, 254 m of relief: D = 2560.
        {50.15, 2540, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {254, 251}, {255, 252}}},
        // D = 20480; over 400 m the relief is drawn three times as high.
        {400.0, 1000, {{255, 12}}},
        {400.5, 1000, {{255, 37}}},
        // Below one metre the table is that of a 1 m mesh (D = 51).
        {0.77, 1000, {{2, 19}, {255, 4980}}},
        {0.0, 1000, {{2, 19}, {255, 4980}}},
        // D = 256: from band 224 on the heights exceed 32,767 and are held there.
        {5.0, 37760, {{200, 29352}, {222, 32597}, {223, 32745}, {224, 32767}, {255, 32767}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        Terrain.MeshSpacingNS = c.spacing;
        Terrain.HeightRange = c.range;
        BuildHeightScaleTable();
        for (const auto& [band, height] : c.entries) {
            EXPECT_EQ(Terrain.HeightScaleTable[band], height) << band;
        }
        for (int b = 1; b < 256; ++b) {
            ASSERT_GE(Terrain.HeightScaleTable[b], Terrain.HeightScaleTable[b - 1]) << b;
        }
    }
}

TEST_F(HeightBandsTest, NormaliseBuildsTheScaleTable) {
    EmptyMap(80);
    Terrain.MeshSpacingNS = 50.0;
    Loaded(0, 0) = 1;
    Loaded(79, 79) = 2541;
    Normalise();
    EXPECT_EQ(Terrain.HeightRange, 2541);
    EXPECT_EQ(Terrain.HeightScaleTable[255], 2541 * 254 / 2560);
}

} // namespace
