// Height normalisation into bands, and the two band tables.
#pragma once

#include <cstdint>

#include "viewer/terrain/terrain_state.h"

// Heights into bands, in place in the grid block, then HeightScaleTable.
void NormaliseHeights();

// HeightScaleTable from HeightRange and MeshSpacingNS (called by
// NormaliseHeights).
void BuildHeightScaleTable();

// BandColorTable from BaseColorCount and ShadeCount.
void BuildBandColorTable();
