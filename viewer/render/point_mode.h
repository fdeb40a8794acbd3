// Point render mode, and the band offsets and point projection it shares with
// the surface mode.
#pragma once

#include <cstdint>

struct BandOffset {
    int16_t x;
    int16_t y;
    int16_t z;
};
inline BandOffset BandOffsets[256] = {};

void BuildBandOffsets();
void DrawPoints();
