// Base colours, the palette file, the palette's layout and the band colour
// table, the DAC ramps and the palette preview.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"

struct PaletteState {
    // Green, red, blue levels of each base colour (green first). The
    // built-in ones: greens for the low bands, through yellows and browns, to
    // a near white for the highest band. Entries 30..255 are 0 until a
    // palette file fills them.
    uint8_t BaseColorTable[256][3] = {
        {58, 10, 10}, {52, 15, 15}, {47, 20, 10}, {42, 28, 0},  {44, 36, 0},  {46, 40, 0},
        {48, 44, 0},  {50, 48, 0},  {52, 52, 0},  {48, 50, 0},  {44, 48, 0},  {40, 46, 0},
        {36, 44, 0},  {34, 42, 2},  {32, 40, 4},  {28, 38, 4},  {24, 36, 4},  {18, 34, 2},
        {12, 32, 0},  {10, 30, 0},  {8, 28, 0},   {6, 26, 0},   {4, 29, 0},   {7, 32, 3},
        {10, 37, 5},  {17, 39, 8},  {22, 42, 11}, {29, 45, 14}, {40, 50, 17}, {60, 60, 40},
    };
    // The palette's layout: the number of base colours and of shades per
    // colour, each at least 1, at most 240 colours in all; 30 x 8 unless a
    // palette file gives others before the band table is built.
    int16_t BaseColorCount = 30;
    int16_t ShadeCount = 8;
    uint16_t BandColorTable[256] = {}; // first ramp colour of each band, in both bytes
};

extern PaletteState Palette;

// BandColorTable from BaseColorCount and ShadeCount.
void BuildBandColorTable();

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// A palette file's lines are read as the C library's fgets reads them into a
// buffer of PaletteLineBufferSize characters, and the reader takes at most
// MaxPaletteLines of them, the comments before the header included (an
// endless stream such as /dev/zero or `yes ';'` ends there): no palette file
// the reader takes more of is larger than LargestPaletteFile (the page
// refuses larger ones unread).
inline constexpr int PaletteLineBufferSize = 120;
inline constexpr int MaxPaletteLines = 100001;
inline constexpr int64_t LargestPaletteFile = int64_t{PaletteLineBufferSize} * MaxPaletteLines;

int16_t LoadPaletteFile(const char* path);
// The DAC's colours 0 and 1 and the ramps, then the palette preview drawn
// into the target and presented.
void InitPalette(RasterTarget& target);
