// Height normalisation into bands, and the two band tables.
#pragma once

#include <cstdint>

inline uint16_t HeightRange = 0;
inline int16_t HeightScaleTable[256] = {}; // height of each band in world units
inline uint16_t BandColorTable[256] = {};  // first ramp colour of each band, in both bytes

// Heights into bands, in place in the grid block, then HeightScaleTable.
void NormaliseHeights();

// HeightScaleTable from HeightRange and MeshSpacingNS (called by
// NormaliseHeights).
void BuildHeightScaleTable();

// BandColorTable from BaseColorCount and ShadeCount.
void BuildBandColorTable();
