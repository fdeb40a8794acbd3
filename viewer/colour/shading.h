// Light-direction shading of every terrain cell.
#pragma once

#include <cstdint>

// The shades a pass has worked out, kept by their pair of steps, one word a
// slot (see shading.cpp).
inline constexpr int32_t KnownShadeBits = 14;

struct ShadingState {
    // cos(a), -sin(a), -cos(e), sin(e) of the light's azimuth a and
    // elevation e.
    double LightVector[4] = {};
    double ShadeScale = 0.0;
    uint32_t KnownShades[1 << KnownShadeBits] = {};
    uint32_t ShadePass = 0; // 1..LastPass; 0 in no slot written
    // What the row loop needs of a band, in one word: its height in the low
    // half, the first colour of its ramp above it (colour 1 for band 0),
    // worked out once per pass.
    uint32_t BandEntries[256] = {};
};

extern ShadingState Shading;

int16_t ShadeCell(uint8_t b0, uint8_t b1, uint8_t b2);
void ShadeGrid();
