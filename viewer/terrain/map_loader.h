// The mesh map file (MEM, SEM, TEM) and its loader into the height grid.
#pragma once

#include <cstdint>

// The terrain grid in GridBlock: its base is the first 16-byte boundary after
// the block start. While loading, cell (r, c) is HeightGrid[r * 320 + c]; from
// the band pass on, a packed GridSize x GridSize array of TerrainCell words.
inline uint16_t* HeightGrid = nullptr;

inline int16_t GridSize = 0;       // rows and columns, 80..320
inline double MeshSpacingNS = 0.0; // metres from one row to the next
inline double MeshSpacingEW = 0.0; // metres from one column to the next

inline constexpr double MetresPerArcSecond = 30.864197530864196;
inline constexpr double RadiansPerArcSecond = 4.84813681109536e-06;

// 0 read, -1 cannot be opened, 1 header rejected.
int16_t LoadMapFile(const char* path);
