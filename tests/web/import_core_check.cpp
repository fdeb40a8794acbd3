// What the import core makes of fixed inputs, printed: a DEM XML document
// and its refusals, windows across the date line and at the poles' edge, and
// the mesh map file of a warped grid. The web build prints the same lines as
// the native one (scripts/web.sh --test compares them), so the page imports
// DEMs as demconv does.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "importer/core/dem_tiles.h"
#include "importer/core/dem_xml.h"
#include "importer/core/geo_window.h"
#include "importer/core/page_import.h"

namespace {

// FNV-1a over the whole text, so one printed number stands for every byte of the mesh map.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ULL;
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed, which
        // would make the hash depend on the platform.
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    }
    return hash;
}

// The limits 0 0 to 3 2 are inclusive, a grid of 4 by 3 cells. With the start point at 1 0 the
// five tuples fill cells 1 to 5, leaving one cell before them and six after them without a tuple.
const char* Tile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Dataset xmlns:gml=\"http://www.opengis.net/gml/3.2\"><DEM><coverage>"
    "<gml:boundedBy><gml:Envelope srsName=\"fguuid:jgd2011.bl\">"
    "<gml:lowerCorner>35.7 139.7125</gml:lowerCorner>"
    "<gml:upperCorner>35.70025 139.71275</gml:upperCorner></gml:Envelope></gml:boundedBy>"
    "<gml:gridDomain><gml:Grid><gml:limits><gml:GridEnvelope><gml:low>0 0</gml:low>"
    "<gml:high>3 2</gml:high></gml:GridEnvelope></gml:limits></gml:Grid></gml:gridDomain>"
    "<gml:rangeSet><gml:DataBlock><gml:tupleList>\n"
    "地表面,12.35\n地表面,-0.05\nデータなし,-9999.\n地表面,1e3\n地表面,7.25\n"
    "</gml:tupleList></gml:DataBlock></gml:rangeSet><gml:coverageFunction><gml:GridFunction>"
    "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule><gml:startPoint>1 0"
    "</gml:startPoint></gml:GridFunction></gml:coverageFunction></coverage></DEM></Dataset>\n";

// Tiles, error and budget are new for each document, so an earlier one can't change what a later
// one prints.
void PrintXml(const std::string& text) {
    std::vector<DemTile> tiles;
    std::string error;
    DemXmlBudget budget;
    const DemXmlResult result = ReadDemXml(text.data(), text.size(), tiles, error, budget);
    std::printf("xml %d %s\n", static_cast<int>(result), error.c_str());
    for (const DemTile& tile : tiles) {
        // 17 significant digits tell any two different doubles apart, so even a last-bit
        // difference between the builds shows.
        std::printf("tile %d x %d %.17g %.17g %.17g %.17g %s:", tile.columns, tile.rows, tile.south,
                    tile.west, tile.north, tile.east, tile.crs.c_str());
        for (double h : TileGrid(tile)) {
            std::printf(" %.17g", h);
        }
        std::printf("\n");
    }
}

} // namespace

int main() {
    const std::string tile = Tile;
    PrintXml(tile);
    // The first 300 bytes end just after the bounding box, before the grid's size and any height.
    PrintXml(tile.substr(0, 300));
    // Works on a copy. "1e3" must stay in the document: without it find gives npos and replace
    // throws.
    PrintXml(std::string(tile).replace(tile.find("1e3"), 3, "high"));

    // Two one-degree boxes that meet at the 180th meridian, one on each side.
    const DataExtent across = UnionOfExtents({{{-17, 179, -16, 180}, 1 / 3600.0, 1 / 3600.0},
                                              {{-17, -180, -16, -179}, 1 / 3600.0, 1 / 3600.0}});
    std::printf("extent %.17g %.17g\n", across.box.west, across.box.east);
    // The first request keeps its defaults.
    WindowRequest requests[4];
    requests[1].haveCenter = true;
    requests[1].centerLat = -16.25;
    // The same meridian as 180.1, so the window has to be matched to data on the other side of the
    // date line.
    requests[1].centerLon = -179.9;
    requests[1].haveSize = true;
    requests[1].sizeKm = 20;
    requests[2].haveBounds = true;
    requests[2].west = 179.8;
    requests[2].east = 180.3;
    requests[2].south = -16.7;
    requests[2].north = -16.2;
    requests[3].haveSize = true;
    // 20 m, less than the north-south height of one cell (1 / 3600 degree, about 31 m).
    requests[3].sizeKm = 0.02;
    for (const WindowRequest& request : requests) {
        GeoWindow window;
        std::string error;
        const bool chosen = ChooseWindow(request, across, 320, window, error);
        std::printf("window %d %.17g %.17g %.17g %.17g %s\n", chosen, window.south, window.west,
                    window.north, window.east, error.c_str());
    }

    const int n = 120;
    std::vector<float> grid(static_cast<size_t>(n) * n);
    for (int i = 0; i < n * n; ++i) {
        // Cells 0, 173, 346 and so on, 84 in all, have no data. The rest run from -150 to about
        // 1699.6: cell 200 gives 7400 % 5000 = 2400, so 738.
        grid[i] = i % 173 == 0 ? -32768.0f : static_cast<float>((i * 37) % 5000) * 0.37f - 150.0f;
    }
    WarpedGrid warped;
    // Points into grid, which must stay alive and unresized until the call below returns.
    warped.bytes = reinterpret_cast<const uint8_t*>(grid.data());
    warped.size = grid.size() * sizeof(float);
    warped.cells = n;
    warped.hasNoData = true;
    warped.noData = -32768.0;
    warped.units = HeightUnits{1.0, 0.0, 0.3048};
    warped.window = GeoWindow{-33.9, 151.1, -33.8, 151.22};
    std::string text, error;
    MeshMapCounts counts;
    const bool made = MeshMapOfWarpedGrid(warped, text, counts, error);
    std::printf("mesh map %d %zu %016llx %ld %ld %.17g %.17g %s\n", made, text.size(),
                static_cast<unsigned long long>(Fnv1a(text)), counts.noData, counts.clamped,
                counts.lowest, counts.highest, error.c_str());
    // The hash tells only that two texts differ; this shows their start. An empty text is fine, as
    // substr(0, ...) then gives an empty string.
    std::printf("header %s\n", text.substr(0, 57).c_str());
    // Refusals don't change the exit code, so only comparing the output reveals a difference.
    return 0;
}
