// Fuzz target: the FG-GML DEM XML reader, on the input as a document. Tiles
// read must be sound grids (their tuples inside the grid, the rectangles
// they fill covering each once, finite heights, a south-west below a
// north-east corner, a known coordinate system); a refusal is one line that
// says why.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "importer/core/dem_tiles.h"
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
            if (tile.columns < 1 || tile.rows < 1 || tile.crs.empty() || tile.start < 0 ||
                !(tile.south < tile.north) || !(tile.west < tile.east)) {
                std::abort();
            }
            const long points = static_cast<long>(tile.columns) * tile.rows;
            if (tile.columns > MaxDemTilePoints / tile.rows ||
                tile.start + static_cast<long>(tile.tuples.size()) > points) {
                std::abort();
            }
            size_t covered = 0;
            for (const TilePiece& piece : TilePieces(tile)) {
                const size_t start = static_cast<size_t>(piece.row) * tile.columns + piece.column;
                if (piece.column < 0 || piece.row < 0 || piece.columns < 1 || piece.rows < 1 ||
                    piece.column + piece.columns > tile.columns ||
                    piece.row + piece.rows > tile.rows || piece.first != covered ||
                    start != static_cast<size_t>(tile.start) + covered) {
                    std::abort();
                }
                covered += static_cast<size_t>(piece.columns) * piece.rows;
            }
            if (covered != tile.tuples.size()) {
                std::abort();
            }
            for (double h : tile.tuples) {
                if (!std::isfinite(h)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
