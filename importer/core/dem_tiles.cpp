/*
 * Turns parsed DEM tiles, whose tuples may start and stop anywhere in the grid, into rectangles,
 * full grids and groups to join. It rests on the checks of the DEM XML reader: columns and rows
 * are at least 1, and start plus the number of tuples stays within the grid.
 */
#include "importer/core/dem_tiles.h"

#include <cmath>

namespace {

// The cell sizes, worked out from each tile's envelope: equal to far below a
// millimetre.
bool SameCells(const DemTile& a, const DemTile& b) {
    const double aLon = (a.east - a.west) / a.columns, bLon = (b.east - b.west) / b.columns;
    const double aLat = (a.north - a.south) / a.rows, bLat = (b.north - b.south) / b.rows;
    // The tolerance is relative, as each size is a quotient of rounded corners and need not match
    // to the last bit.
    return std::fabs(aLon - bLon) <= 1e-9 * std::fabs(aLon) &&
           std::fabs(aLat - bLat) <= 1e-9 * std::fabs(aLat);
}

} // namespace

std::vector<TilePiece> TilePieces(const DemTile& tile) {
    std::vector<TilePiece> pieces;
    const long count = static_cast<long>(tile.tuples.size());
    if (count == 0 || tile.columns < 1) {
        return pieces;
    }
    const long columns = tile.columns;
    // With 10 columns, start 7 and 25 tuples, the points run from 7 to 31: 3 points of row 0 from
    // tuple 0, rows 1 and 2 whole from tuple 3, and 2 points of row 3 from tuple 23.
    const long first = tile.start, last = tile.start + count - 1;
    const long row0 = first / columns, column0 = first % columns;
    const long row1 = last / columns, column1 = last % columns;
    auto add = [&](long column, long row, long width, long height) {
        pieces.push_back({static_cast<int>(column), static_cast<int>(row), static_cast<int>(width),
                          static_cast<int>(height),
                          static_cast<size_t>(row * columns + column - first)});
    };
    if (row0 == row1) {
        add(column0, row0, column1 - column0 + 1, 1);
        return pieces;
    }
    long top = row0, bottom = row1; // the whole rows
    if (column0 > 0) {
        add(column0, row0, columns - column0, 1);
        ++top;
    }
    if (column1 < columns - 1) {
        --bottom;
    }
    // Fails when two partial rows touch, with no whole row between them.
    if (top <= bottom) {
        add(0, top, columns, bottom - top + 1);
    }
    if (column1 < columns - 1) {
        add(0, row1, column1 + 1, 1);
    }
    return pieces;
}

std::vector<double> TileGrid(const DemTile& tile) {
    std::vector<double> grid(static_cast<size_t>(tile.columns) * tile.rows, DemXmlNoData);
    for (size_t i = 0; i < tile.tuples.size(); ++i) {
        grid[static_cast<size_t>(tile.start) + i] = tile.tuples[i];
    }
    return grid;
}

std::vector<std::vector<size_t>> TileGroups(const std::vector<DemTile>& tiles) {
    std::vector<std::vector<size_t>> groups;
    std::vector<bool> taken(tiles.size(), false);
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        groups.emplace_back();
        // Starts at i, so a tile joins its own group first; the others are compared with tile i,
        // not with each other.
        for (size_t j = i; j < tiles.size(); ++j) {
            if (!taken[j] && tiles[j].crs == tiles[i].crs && SameCells(tiles[i], tiles[j])) {
                taken[j] = true;
                groups.back().push_back(j);
            }
        }
    }
    return groups;
}

std::string TileMemoryProblem(const std::string& name, const std::string& why) {
    return name + ": cannot hold the DEM in memory: " + why;
}

std::string TileJoinProblem(const std::string& name, const std::string& why) {
    return name + ": its DEM XML tiles cannot be joined: " + why;
}
