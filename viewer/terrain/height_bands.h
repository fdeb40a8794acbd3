// Height normalisation into bands, and the two band tables.
#pragma once

#include <cstdint>

extern uint16_t HeightRange;
extern int16_t HeightScaleTable[256]; // height of each band in world units
extern uint16_t BandColorTable[256];  // first ramp colour of each band, in both bytes

// Heights into bands, in place in the grid block, then HeightScaleTable.
void NormaliseHeights();

// HeightScaleTable from HeightRange and MeshSpacingNS (called by
// NormaliseHeights).
void BuildHeightScaleTable();

// The palette's layout: the number of base colours and of shades per colour,
// each at least 1, at most 240 colours in all; 30 x 8 unless a palette file
// gives others before the band table is built.
extern int16_t BaseColorCount;
extern int16_t ShadeCount;

// BandColorTable from BaseColorCount and ShadeCount.
void BuildBandColorTable();
