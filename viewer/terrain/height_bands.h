// Height normalisation into bands, and the two band tables.
#pragma once

#include <cstdint>

inline uint16_t HeightRange = 0;
inline int16_t HeightScaleTable[256] = {};  // height of each band in world units
inline uint16_t BandColorTable[256] = {};   // first ramp colour of each band, in both bytes

void NormaliseHeights();
void BuildBandColorTable();
