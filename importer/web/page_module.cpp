// The import core for the web page (built only by Emscripten, as
// dem_import.js): the page's worker opens and warps DEMs with its own GDAL
// and calls these for everything else, so that the page follows demconv's
// rules: the DEM XML tiles of an FG-GML file or ZIP archive (the archive read
// with zlib's minizip, with the limits demconv keeps), the extent of the
// inputs and the window chosen in it, and the mesh map file of the warped
// grid. Results come back through the module's memory: numbers in the
// caller's arrays, texts through DemText and DemError.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unzip.h>

#include "importer/core/dem_xml.h"
#include "importer/core/geo_window.h"
#include "importer/core/heights.h"
#include "importer/core/page_import.h"
#include "importer/gdal/gdal_import.h"

namespace {

std::string Error;
std::string Text;
std::vector<DemTile> Tiles;
std::vector<std::string> TileNames;
DemXmlBudget Budget;

bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = text[text.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) {
            return false;
        }
    }
    return true;
}

bool Fail(const std::string& text) {
    Error = text;
    return false;
}

// The tiles of one DEM XML document; false after an error. NotDem documents
// add nothing.
bool AddDemXml(const std::string& name, const std::string& text, DemXmlResult& result) {
    std::vector<DemTile> tiles;
    std::string why;
    result = ReadDemXml(text.data(), text.size(), tiles, why, Budget);
    if (result == DemXmlResult::Corrupt) {
        return Fail(name + ": corrupt DEM XML: " + why);
    }
    if (result == DemXmlResult::TooLarge) {
        return Fail(name + ": " + why);
    }
    for (DemTile& tile : tiles) {
        Tiles.push_back(std::move(tile));
        TileNames.push_back(name);
    }
    return true;
}

struct ZipWalk {
    long members = 0;
    long tiles = 0;
    int nested = 0; // archives written out so far, for their names

    // The current member of an open archive, whole, at most `limit` bytes.
    bool ReadMember(unzFile zip, const std::string& shown, long long limit, std::string& bytes) {
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            static_cast<long long>(info.uncompressed_size) > limit ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            return Fail(shown + ": cannot be read (larger than " + std::to_string(limit >> 20) +
                        " MB, more than a DEM XML file holds, or damaged)");
        }
        bytes.assign(info.uncompressed_size, '\0');
        const int got = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        const int closed = unzCloseCurrentFile(zip);
        if (got != static_cast<int>(bytes.size()) || closed != UNZ_OK) {
            return Fail(shown + ": cannot be read (damaged)");
        }
        return true;
    }

    // The DEM XML files of a ZIP archive, and of ZIP archives inside it.
    bool Walk(const std::string& path, const std::string& shown, int depth) {
        if (depth > MaxZipDepth) {
            return Fail(shown + ": ZIP archives nested more than " + std::to_string(MaxZipDepth) +
                        " deep");
        }
        unzFile zip = unzOpen(path.c_str());
        if (zip == nullptr) {
            return Fail(shown + ": the ZIP archive cannot be read");
        }
        bool ok = true;
        for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
            char name[1024];
            unz_file_info info{};
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
                ok = Fail(shown + ": the ZIP archive is damaged");
                break;
            }
            if (++members > MaxZipMembers) {
                ok = Fail(shown + ": more than " + std::to_string(MaxZipMembers) +
                          " members in its ZIP archives");
                break;
            }
            const std::string member = name;
            const std::string where = shown + "/" + member;
            if (EndsWith(member, ".zip")) {
                std::string bytes;
                const std::string inner = path + "." + std::to_string(++nested) + ".zip";
                ok = ReadMember(zip, where, MaxPipedBytes, bytes);
                std::FILE* file = ok ? std::fopen(inner.c_str(), "wb") : nullptr;
                ok = ok && file != nullptr &&
                     std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
                if (file != nullptr) {
                    std::fclose(file);
                }
                ok = ok && Walk(inner, where, depth + 1);
                std::remove(inner.c_str());
                continue;
            }
            if (!EndsWith(member, ".xml")) {
                continue;
            }
            std::string text;
            const size_t before = Tiles.size();
            DemXmlResult result = DemXmlResult::NotDem;
            ok = ReadMember(zip, where, MaxDemXmlBytes, text) && AddDemXml(where, text, result);
            tiles += static_cast<long>(Tiles.size() - before);
        }
        unzClose(zip);
        return ok;
    }
};

} // namespace

extern "C" {

// Forgets the tiles read so far; the next import starts a budget of its own.
void DemReset() {
    Tiles.clear();
    TileNames.clear();
    Budget = DemXmlBudget{};
}

// Reads the DEM XML tiles of the input at `path` in this module's files,
// shown as `name`: a ZIP archive (zip != 0) or an XML document. Returns the
// tiles added, 0 for an XML document that is no DEM (a raster of GDAL's), -1
// after an error (DemError).
int DemReadTiles(const char* path, const char* name, int zip) {
    const size_t before = Tiles.size();
    if (zip != 0) {
        ZipWalk walk;
        if (!walk.Walk(path, name, 1)) {
            return -1;
        }
        if (walk.tiles == 0) {
            Error = std::string(name) + ": the ZIP archive holds no DEM XML file";
            return -1;
        }
        return static_cast<int>(walk.tiles);
    }
    std::FILE* file = std::fopen(path, "rb");
    std::string text;
    if (file != nullptr) {
        char block[1 << 16];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            text.append(block, n);
        }
        std::fclose(file);
    }
    DemXmlResult result = DemXmlResult::NotDem;
    if (!AddDemXml(name, text, result)) {
        return -1;
    }
    return static_cast<int>(Tiles.size() - before);
}

int DemTileCount() {
    return static_cast<int>(Tiles.size());
}

// Tile i: columns, rows, south, west, north, east into out[0..5].
void DemTileInfo(int i, double* out) {
    const DemTile& tile = Tiles[static_cast<size_t>(i)];
    const double values[] = {static_cast<double>(tile.columns),
                             static_cast<double>(tile.rows),
                             tile.south,
                             tile.west,
                             tile.north,
                             tile.east};
    std::memcpy(out, values, sizeof values);
}

const double* DemTileHeights(int i) {
    return Tiles[static_cast<size_t>(i)].heights.data();
}

const char* DemTileCrs(int i) {
    return Tiles[static_cast<size_t>(i)].crs.c_str();
}

const char* DemTileName(int i) {
    return TileNames[static_cast<size_t>(i)].c_str();
}

double DemNoData() {
    return DemXmlNoData;
}

// The metres in one of a band's unit, as demconv takes it; -1 for a unit it
// does not know.
double DemMetresPerUnit(const char* unit) {
    double metres = 1.0;
    return MetresPerUnit(unit, metres) ? metres : -1.0;
}

// Whether the first bytes begin like an XML document.
int DemLooksLikeXml(const char* bytes, int count) {
    return LooksLikeXml(bytes, static_cast<size_t>(count)) ? 1 : 0;
}

// demconv's limits, by name: the bytes of a DEM XML file, the pixels a raster
// may claim and the pixels per byte of its file beyond them.
double DemLimit(const char* name) {
    const std::string which = name;
    return which == "MaxDemXmlBytes"        ? static_cast<double>(MaxDemXmlBytes)
           : which == "MaxRasterPixels"     ? static_cast<double>(MaxRasterPixels)
           : which == "RasterPixelsPerByte" ? static_cast<double>(RasterPixelsPerByte)
                                            : 0.0;
}

// The allowed raster drivers, one name a line.
const char* DemAllowedDrivers() {
    Text.clear();
    for (const std::string& driver : AllowedRasterDrivers()) {
        Text += driver + "\n";
    }
    return Text.c_str();
}

// The window: request[0..9] = haveCenter, lat, lon, haveSize, km, haveBounds,
// west, south, east, north; extents: count x (south, west, north, east,
// cellLon, cellLat), one per input; window[0..3] = south, west, north, east,
// and window[4..5] the union's finest cell (lon, lat). 0, or -1 (DemError).
int DemChooseWindow(const double* request, const double* extents, int count, int cells,
                    double* window) {
    WindowRequest r;
    r.haveCenter = request[0] != 0;
    r.centerLat = request[1];
    r.centerLon = request[2];
    r.haveSize = request[3] != 0;
    r.sizeKm = request[4];
    r.haveBounds = request[5] != 0;
    r.west = request[6];
    r.south = request[7];
    r.east = request[8];
    r.north = request[9];
    std::vector<DataExtent> list;
    for (int i = 0; i < count; ++i) {
        const double* e = extents + 6 * i;
        DataExtent one;
        one.box = GeoWindow{e[0], e[1], e[2], e[3]};
        one.cellLon = e[4];
        one.cellLat = e[5];
        list.push_back(one);
    }
    const DataExtent extent = UnionOfExtents(list);
    GeoWindow chosen;
    if (!ChooseWindow(r, extent, cells, chosen, Error)) {
        return -1;
    }
    const double values[] = {chosen.south, chosen.west,    chosen.north,
                             chosen.east,  extent.cellLon, extent.cellLat};
    std::memcpy(window, values, sizeof values);
    return 0;
}

// The mesh map file of a warped grid of cells x cells Float64 samples (NaN
// no data, row 0 the northern one) over window[0..3] (south, west, north,
// east): the text through DemText, counts[0..3] = no-data cells, clamped
// cells, lowest and highest metres. 0, or -1 (DemError).
int DemMeshMap(const uint8_t* bytes, int size, int cells, const double* window, double* counts) {
    WarpedGrid grid;
    grid.bytes = bytes;
    grid.size = static_cast<size_t>(size);
    grid.sampleBytes = 8;
    grid.cells = cells;
    grid.window = GeoWindow{window[0], window[1], window[2], window[3]};
    MeshMapCounts made;
    if (!MeshMapOfWarpedGrid(grid, Text, made, Error)) {
        return -1;
    }
    const double values[] = {static_cast<double>(made.noData), static_cast<double>(made.clamped),
                             made.lowest, made.highest};
    std::memcpy(counts, values, sizeof values);
    return 0;
}

const char* DemText() {
    return Text.c_str();
}

int DemTextLength() {
    return static_cast<int>(Text.size());
}

const char* DemError() {
    return Error.c_str();
}

} // extern "C"
