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

// A rectangle of a tile's grid that its tuples fill: columns x rows points
// from the point (column, row), row 0 the northern one, their heights the
// tuples from `first` on, row by row.
struct TilePiece {
    int column = 0, row = 0;
    int columns = 0, rows = 0;
    size_t first = 0;
};

// The grid points a tile's tuples fill, as at most three rectangles in the
// order of the tuples: the rest of the first row, the whole rows, the start
// of the last row. None for a tile without tuples.
std::vector<TilePiece> TilePieces(const DemTile& tile);

// A tile's whole grid, rows x columns, row 0 the northern one, DemXmlNoData
// where no tuple is.
std::vector<double> TileGrid(const DemTile& tile);

// The tiles in groups to join, each group in input order, the groups in the
// order of their first tiles; a group of one is a tile alone.
std::vector<std::vector<size_t>> TileGroups(const std::vector<DemTile>& tiles);

// The refusals where GDAL cannot hold a tile of the input `name` or join a
// group (GDAL's reason in why).
std::string TileMemoryProblem(const std::string& name, const std::string& why);
std::string TileJoinProblem(const std::string& name, const std::string& why);
