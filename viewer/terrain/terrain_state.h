// The terrain's state: the height grid and its size and spacings, and the
// height of each band.
#pragma once

#include <cstdint>

struct TerrainState {
    // The terrain grid in GridBlock: its base is the first 16-byte boundary
    // after the block start. While loading, cell (r, c) is
    // HeightGrid[r * 320 + c]; from the band pass on, a packed GridSize x
    // GridSize array of TerrainCell words.
    uint16_t* HeightGrid = nullptr;
    int16_t GridSize = 0;       // rows and columns, 80..320
    double MeshSpacingNS = 0.0; // metres from one row to the next
    double MeshSpacingEW = 0.0; // metres from one column to the next

    uint16_t HeightRange = 0;
    int16_t HeightScaleTable[256] = {}; // height of each band in world units
};

extern TerrainState Terrain;
