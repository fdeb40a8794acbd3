// Height normalisation into bands, and the height of each band.
#pragma once

#include <cstdint>

#include "viewer/terrain/terrain_state.h"

// Heights into bands, in place in the grid block, then HeightScaleTable.
void NormaliseHeights();

// HeightScaleTable from HeightRange and MeshSpacingNS (called by
// NormaliseHeights).
void BuildHeightScaleTable();
