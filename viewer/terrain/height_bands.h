// Height normalisation into bands, and the height of each band.
#pragma once

#include <cstdint>

#include "viewer/terrain/terrain_state.h"

// Heights into bands, in place in the grid block, then HeightScaleTable.
void NormaliseHeights();

// HeightScaleTable from HeightRange and MeshSpacingNS (called by
// NormaliseHeights).
void BuildHeightScaleTable();

// The band pass's two loops (vector paths on the target chosen) as their
// plain references: the largest height of the n x n loading layout and the
// smallest less 1 (from 32,766, a 0 wrapping to 65,535); and the bands of one
// row of n heights into the low bytes of out, all worked out before any is
// written, as out may overlap the row.
void HeightLimitsPlain(const uint16_t* grid, int32_t n, uint16_t& highest, uint16_t& lowestLess1);
void RowBandsPlain(const uint16_t* row, int32_t n, uint16_t lowest, uint32_t reciprocal,
                   uint16_t* out);
