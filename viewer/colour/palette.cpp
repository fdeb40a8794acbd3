#include "viewer/colour/palette.h"

#include "common/arith.h"
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/terrain/height_bands.h"

// The built-in base colours, green first: greens for the low bands, through
// yellows and browns, to a near white for the highest band. Entries 30..255
// are 0 until a palette file fills them.
uint8_t BaseColorTable[256][3] = {
    {58, 10, 10}, {52, 15, 15}, {47, 20, 10}, {42, 28, 0},  {44, 36, 0},  {46, 40, 0},
    {48, 44, 0},  {50, 48, 0},  {52, 52, 0},  {48, 50, 0},  {44, 48, 0},  {40, 46, 0},
    {36, 44, 0},  {34, 42, 2},  {32, 40, 4},  {28, 38, 4},  {24, 36, 4},  {18, 34, 2},
    {12, 32, 0},  {10, 30, 0},  {8, 28, 0},   {6, 26, 0},   {4, 29, 0},   {7, 32, 3},
    {10, 37, 5},  {17, 39, 8},  {22, 42, 11}, {29, 45, 14}, {40, 50, 17}, {60, 60, 40},
};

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
    const uint16_t s = static_cast<uint16_t>(ShadeCount);
    const uint16_t d = WrapU16(2 * s - 1);
    for (int16_t i = 0; i < BaseColorCount; ++i) {
        const uint8_t green = BaseColorTable[i][0];
        const uint8_t red = BaseColorTable[i][1];
        const uint8_t blue = BaseColorTable[i][2];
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
void DrawPalettePreview() {
    ClearFrame();
    for (int16_t x = 0; x < 255; ++x) {
        LineX0 = x;
        LineX1 = x;
        LineY0 = 0;
        LineY1 = 99;
        DrawColor = static_cast<uint16_t>(x);
        DrawLine();
    }
    for (int16_t x = 0; x < 255; ++x) {
        LineX0 = x;
        LineX1 = x;
        LineY0 = 101;
        LineY1 = 199;
        DrawColor = BandColorTable[x];
        DrawLine();
    }
    PresentFrame();
}

} // namespace

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    OutPort(DacWriteIndexPort, index);
    OutPort(DacDataPort, red);
    OutPort(DacDataPort, green);
    OutPort(DacDataPort, blue);
}

void InitPalette() {
    SetDacColor(0, 0, 0, 0);
    SetDacColor(1, 0, 0, 60);
    WriteRamps();
    DrawPalettePreview();
}
