#include "importer/core/dem_tiles.h"

#include <cmath>

namespace {

// The cell sizes, worked out from each tile's envelope: equal to far below a
// millimetre.
bool SameCells(const DemTile& a, const DemTile& b) {
    const double aLon = (a.east - a.west) / a.columns, bLon = (b.east - b.west) / b.columns;
    const double aLat = (a.north - a.south) / a.rows, bLat = (b.north - b.south) / b.rows;
    return std::fabs(aLon - bLon) <= 1e-9 * std::fabs(aLon) &&
           std::fabs(aLat - bLat) <= 1e-9 * std::fabs(aLat);
}

} // namespace

std::vector<std::vector<size_t>> TileGroups(const std::vector<DemTile>& tiles) {
    std::vector<std::vector<size_t>> groups;
    std::vector<bool> taken(tiles.size(), false);
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        groups.emplace_back();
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
