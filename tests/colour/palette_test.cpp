#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "viewer/colour/palette.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/terrain/height_bands.h"

namespace {

using Rgb = std::array<int, 3>;

// A frame block of its own: 65,536 bytes, the frame buffer at its start.
uint8_t TestFrameBlock[65536];

class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Machine = {};
        raster.FrameSegment = TestFrameBlock;
        InitRaster(raster);
    }
    // The base colours and the band tables back to program start.
    void TearDown() override { Palette = {}; }

    static Rgb Dac(int index) {
        const uint8_t* levels = MachineDacLevels() + 3 * index;
        return {levels[0], levels[1], levels[2]};
    }
    static uint8_t Pixel(int x, int y) { return TestFrameBlock[320 * y + x]; }

    RasterTarget raster; // the frame buffer in TestFrameBlock
};

TEST_F(PaletteTest, SetDacColorWritesRedGreenBlue) {
    SetDacColor(77, 1, 2, 3);
    EXPECT_EQ(Dac(77), (Rgb{1, 2, 3}));
    EXPECT_EQ(Dac(76), (Rgb{0, 0, 0}));
    EXPECT_EQ(Dac(78), (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, BuiltInRamps) {
    // Colours the ramps do not cover keep what was there.
    SetDacColor(2, 1, 2, 3);
    SetDacColor(7, 4, 5, 6);
    SetDacColor(248, 7, 8, 9);
    InitPalette(raster);

    EXPECT_EQ(Dac(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Dac(1), (Rgb{0, 0, 60}));
    EXPECT_EQ(Dac(2), (Rgb{1, 2, 3}));
    EXPECT_EQ(Dac(7), (Rgb{4, 5, 6}));
    EXPECT_EQ(Dac(248), (Rgb{7, 8, 9}));

    // Entry 0 has green 58: its shades run from a little over half to full.
    const int greens[8] = {30, 34, 38, 42, 46, 50, 54, 58};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Dac(8 + k)[1], greens[k]) << "shade " << k;
    }
    EXPECT_EQ(Dac(8), (Rgb{5, 30, 5}));
    EXPECT_EQ(Dac(15), (Rgb{10, 58, 10}));
    EXPECT_EQ(Dac(247), (Rgb{60, 60, 40}));
}

TEST_F(PaletteTest, SingleShadeIsTheFullLevel) {
    Palette.BaseColorCount = 30;
    Palette.ShadeCount = 1;
    InitPalette(raster);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Dac(8 + i), (Rgb{Palette.BaseColorTable[i][1], Palette.BaseColorTable[i][0],
                                   Palette.BaseColorTable[i][2]}));
    }
    EXPECT_EQ(Dac(38), (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, ShadeLevelsWrapAt16Bits) {
    // One colour of 240 shades: d = 479, and 255 x 479 wraps to 56,609,
    // which gives 118; the DAC keeps its low 6 bits, 54. 63 x 479 does not
    // wrap and gives 63.
    Palette.BaseColorCount = 1;
    Palette.ShadeCount = 240;
    Palette.BaseColorTable[0][0] = 63;
    Palette.BaseColorTable[0][1] = 255;
    Palette.BaseColorTable[0][2] = 0;
    InitPalette(raster);
    EXPECT_EQ(Dac(247), (Rgb{54, 63, 0}));
    // Shade 0: 255 x 240 = 61,200 does not wrap: 127, kept as 63.
    EXPECT_EQ(Dac(8), (Rgb{63, 31, 0}));
}

TEST_F(PaletteTest, PreviewShowsColorsAndBandStarts) {
    for (int x = 0; x < 256; ++x) {
        const int color = (3 * x + 1) & 0xFF;
        Palette.BandColorTable[x] = static_cast<uint16_t>(color * 0x0101);
    }
    std::memset(TestFrameBlock, 0xAA, sizeof TestFrameBlock);
    InitPalette(raster);

    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int expected = 0;
            if (x < 255 && y < 100) {
                expected = x;
            } else if (x < 255 && y > 100) {
                expected = (3 * x + 1) & 0xFF;
            }
            ASSERT_EQ(Pixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
    // The preview is shown: the screen has its rows.
    EXPECT_EQ(VgaMemory()[320 * 50 + 200], 200);
    EXPECT_EQ(VgaMemory()[320 * 150 + 10], 31);
}

TEST(BandColorTable, SpreadsBandsOverTheBaseColors) {
    Palette = {};
    BuildBandColorTable();
    EXPECT_EQ(Palette.BandColorTable[0], 0x0101);
    for (int b = 1; b <= 8; ++b) {
        EXPECT_EQ(Palette.BandColorTable[b], 0x0808) << b;
    }
    EXPECT_EQ(Palette.BandColorTable[9], 0x1010);
    EXPECT_EQ(Palette.BandColorTable[128], 0x8080);
    for (int b = 248; b <= 255; ++b) {
        EXPECT_EQ(Palette.BandColorTable[b], 0xF0F0) << b;
    }

    // Other palettes: 8 + s * floor(b * n / 256) in both bytes.
    for (auto [n, s] : {std::pair{1, 1}, {240, 1}, {1, 240}, {16, 15}, {7, 9}}) {
        Palette.BaseColorCount = static_cast<int16_t>(n);
        Palette.ShadeCount = static_cast<int16_t>(s);
        BuildBandColorTable();
        for (int b = 1; b < 256; ++b) {
            const int e = 8 + s * (b * n / 256);
            ASSERT_EQ(Palette.BandColorTable[b], e | (e << 8)) << n << " " << s << " " << b;
        }
        ASSERT_EQ(Palette.BandColorTable[0], 0x0101);
    }
    Palette = {};
}

} // namespace
