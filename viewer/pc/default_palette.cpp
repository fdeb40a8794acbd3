// The VGA's default 256-colour palette, as mode 13h loads it: the 16 CGA
// colours, 16 greys, nine blocks of 24 hues (three brightnesses, each at three
// saturations), and 8 blacks.
#include "viewer/pc/machine.h"

namespace {

constexpr uint8_t CgaColors[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

constexpr uint8_t GreyLevels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of each hue block, lowest to highest: the lowest is the
// block's floor (its saturation), the highest its brightness.
constexpr uint8_t HueBlockLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

void SetColor(int index, uint8_t red, uint8_t green, uint8_t blue) {
    Machine.DacLevels[index * 3] = red;
    Machine.DacLevels[index * 3 + 1] = green;
    Machine.DacLevels[index * 3 + 2] = blue;
}

// One block of 24 hues round the colour wheel from blue: red rises to
// magenta, blue falls to red, green rises to yellow, red falls to green, blue
// rises to cyan, green falls back towards blue.
void SetHueBlock(int first, const uint8_t (&v)[5]) {
    for (int i = 0; i < 4; ++i) {
        SetColor(first + i, v[i], v[0], v[4]);
        SetColor(first + 4 + i, v[4], v[0], v[4 - i]);
        SetColor(first + 8 + i, v[4], v[i], v[0]);
        SetColor(first + 12 + i, v[4 - i], v[4], v[0]);
        SetColor(first + 16 + i, v[0], v[4], v[i]);
        SetColor(first + 20 + i, v[0], v[4 - i], v[4]);
    }
}

} // namespace

void LoadDefaultPalette() {
    for (int i = 0; i < 16; ++i) {
        SetColor(i, CgaColors[i][0], CgaColors[i][1], CgaColors[i][2]);
        SetColor(16 + i, GreyLevels[i], GreyLevels[i], GreyLevels[i]);
    }
    for (int block = 0; block < 9; ++block) {
        SetHueBlock(32 + block * 24, HueBlockLevels[block]);
    }
    for (int i = 248; i < 256; ++i) {
        SetColor(i, 0, 0, 0);
    }
}
