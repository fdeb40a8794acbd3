// Fuzz target: the FG-GML DEM XML reader, on the input as a document. Tiles
// read must be sound grids (heights for every point, finite, a south-west
// below a north-east corner, a known coordinate system); a refusal is one
// line that says why.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "importer/core/dem_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DemTile> tiles;
    std::string error;
    DemXmlBudget budget;
    const DemXmlResult result =
        ReadDemXml(reinterpret_cast<const char*>(data), size, tiles, error, budget);
    if (result == DemXmlResult::Corrupt || result == DemXmlResult::TooLarge) {
        if (error.empty() || error.find('\n') != std::string::npos || !tiles.empty()) {
            std::abort();
        }
    } else if (result == DemXmlResult::NotDem) {
        if (!tiles.empty()) {
            std::abort();
        }
    } else {
        if (tiles.empty()) {
            std::abort();
        }
        for (const DemTile& tile : tiles) {
            if (tile.columns < 1 || tile.rows < 1 || tile.crs.empty() ||
                tile.heights.size() != static_cast<size_t>(tile.columns) * tile.rows ||
                !(tile.south < tile.north) || !(tile.west < tile.east)) {
                std::abort();
            }
            if (tile.columns > MaxDemTilePoints / tile.rows) {
                std::abort();
            }
            for (double h : tile.heights) {
                if (!std::isfinite(h)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
