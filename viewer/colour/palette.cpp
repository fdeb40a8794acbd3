#include "viewer/colour/palette.h"

#include "common/arith.h"
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/terrain/height_bands.h"

PaletteState Palette;

namespace {

constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

// The first DAC colour of the ramps; 0 is black, 1 the blue of cells without
// data, 2..7 keep the mode's default palette.
constexpr int16_t FirstRampColor = 8;

// One shade of a level: c * j / d in unsigned 16-bit arithmetic, so a large
// level times a large j wraps before the division, as on the original.
uint8_t ShadeLevel(uint8_t c, uint16_t j, uint16_t d) {
    return static_cast<uint8_t>(WrapU16(c * j) / d);
}

void WriteRamps() {
    const uint16_t s = static_cast<uint16_t>(Palette.ShadeCount);
    const uint16_t d = WrapU16(2 * s - 1);
    for (int16_t i = 0; i < Palette.BaseColorCount; ++i) {
        const uint8_t green = Palette.BaseColorTable[i][0];
        const uint8_t red = Palette.BaseColorTable[i][1];
        const uint8_t blue = Palette.BaseColorTable[i][2];
        for (uint16_t k = 0; k < s; ++k) {
            const uint16_t j = WrapU16(s + k);
            SetDacColor(static_cast<uint8_t>(FirstRampColor + i * s + k), ShadeLevel(red, j, d),
                        ShadeLevel(green, j, d), ShadeLevel(blue, j, d));
        }
    }
}

// Two rows of 255 vertical bars: the first 255 DAC colours on top, the first
// colour of each of the first 255 height bands below; row 100 and columns
// 255..319 stay in colour 0.
void DrawPalettePreview(RasterTarget& target) {
    ClearFrame(target);
    for (int16_t x = 0; x < 255; ++x) {
        target.LineX0 = x;
        target.LineX1 = x;
        target.LineY0 = 0;
        target.LineY1 = 99;
        target.DrawColor = static_cast<uint16_t>(x);
        DrawLine(target);
    }
    for (int16_t x = 0; x < 255; ++x) {
        target.LineX0 = x;
        target.LineX1 = x;
        target.LineY0 = 101;
        target.LineY1 = 199;
        target.DrawColor = Palette.BandColorTable[x];
        DrawLine(target);
    }
    PresentFrame(target);
}

} // namespace

void BuildBandColorTable() {
    const int32_t n = Palette.BaseColorCount;
    const int32_t s = Palette.ShadeCount;
    for (int32_t b = 0; b < 256; ++b) {
        const uint16_t t = WrapU16(b * n * s);
        Palette.BandColorTable[b] = WrapU16(TruncDiv(t >> 8, s) * s + 8);
    }
    Palette.BandColorTable[0] = 1;
    for (int32_t b = 0; b < 256; ++b) {
        Palette.BandColorTable[b] =
            WrapU16(Palette.BandColorTable[b] | (Palette.BandColorTable[b] << 8));
    }
}

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    OutPort(DacWriteIndexPort, index);
    OutPort(DacDataPort, red);
    OutPort(DacDataPort, green);
    OutPort(DacDataPort, blue);
}

void InitPalette(RasterTarget& target) {
    SetDacColor(0, 0, 0, 0);
    SetDacColor(1, 0, 0, 60);
    WriteRamps();
    DrawPalettePreview(target);
}
