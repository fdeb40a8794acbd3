// The DEM XML tiles of one input as the adapters hand them to GDAL: those
// that share a coordinate system and a cell size are joined into one grid, as
// the one surface they are cut from (warped one by one, the cells along their
// seams would each take only one tile's share); later tiles lie over earlier
// ones.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "importer/core/dem_xml.h"

// The tiles in groups to join, each group in input order, the groups in the
// order of their first tiles; a group of one is a tile alone.
std::vector<std::vector<size_t>> TileGroups(const std::vector<DemTile>& tiles);

// The refusals where GDAL cannot hold a tile of the input `name` or join a
// group (GDAL's reason in why).
std::string TileMemoryProblem(const std::string& name, const std::string& why);
std::string TileJoinProblem(const std::string& name, const std::string& why);
