// The import core for the web page (built only by Emscripten, as
// dem_import.js): the page's worker reads and warps DEMs with its own GDAL
// (gdal3.js) and asks this module at every step what demconv would do, so
// that no rule of the import is the page's own: which inputs are read and
// refused, the files beside a raster, the DEM XML tiles of a file or a ZIP
// archive (read here with zlib's minizip), the plan for each raster, the
// geographic system, the window, the warp's options, the mesh map file and
// what the import tells. What gdal3.js has no functions for, this module
// writes as the texts GDAL reads: the VRTs of a raster's view in metres and
// of the DEM XML tiles, the parts of a coordinate system's WKT.
//
// The worker keeps one import's state here, from DemReset on. Results come
// back through the module's memory: numbers in the caller's arrays, texts
// through DemText, DemNotes and DemError.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unzip.h>

#include "importer/core/cell_grid.h"
#include "importer/core/crs_wkt.h"
#include "importer/core/dem_tiles.h"
#include "importer/core/dem_xml.h"
#include "importer/core/geo_window.h"
#include "importer/core/heights.h"
#include "importer/core/import_report.h"
#include "importer/core/input_rules.h"
#include "importer/core/page_import.h"
#include "importer/core/source_rules.h"
#include "importer/core/zip_walk.h"

namespace {

struct PageImport {
    std::map<std::string, BesideFile> files; // the files given, by name: their first bytes
    DemXmlBudget budget;
    std::vector<DemTile> tiles; // of the last input read
    std::vector<std::string> tileNames;
    std::vector<std::string> sources; // the summary's source lines
    std::vector<DataExtent> extents;
    std::string geographic; // WKT of the geographic system the window is in
    GeoWindow window;
    int cells = 320;
    std::string notes;   // lines
    std::string summary; // lines
    std::string text;
    std::string error;
};

PageImport Import;

int Fail(const std::string& text) {
    Import.error = text;
    return -1;
}

void AddNote(const std::string& note) {
    if (!note.empty()) {
        Import.notes += note + "\n";
    }
}

// A text for XML: its markup characters escaped.
std::string XmlText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string TransformText(const double t[6]) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += (i == 0 ? "" : ", ") + Number(t[i]);
    }
    return text;
}

// ---- ZIP archives with minizip ---------------------------------------------

// The archives open during a walk, and where each member stands in them.
struct MinizipArchives {
    std::map<std::string, unzFile> open;
    std::map<std::string, unz64_file_pos> positions; // archive + '\n' + member
    int made = 0; // archives written out from inside others, for their names

    ~MinizipArchives() {
        for (auto& entry : open) {
            unzClose(entry.second);
        }
    }

    void List(const std::string& archive, std::vector<ZipMember>& members) {
        unzFile zip = unzOpen64(archive.c_str());
        if (zip == nullptr) {
            return;
        }
        open[archive] = zip;
        for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
            char name[1024];
            unz_file_info64 info{};
            unz64_file_pos position{};
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzGetFilePos64(zip, &position) != UNZ_OK) {
                return;
            }
            const std::string member = name;
            if (member.empty() || member.back() == '/') {
                continue; // a folder
            }
            positions[archive + '\n' + member] = position;
            members.push_back({member, static_cast<long long>(info.uncompressed_size)});
        }
    }

    bool Read(const std::string& archive, const ZipMember& member, std::string& bytes,
              std::string& why) {
        const auto zip = open.find(archive);
        const auto position = positions.find(archive + '\n' + member.name);
        if (zip == open.end() || position == positions.end() ||
            unzGoToFilePos64(zip->second, &position->second) != UNZ_OK ||
            unzOpenCurrentFile(zip->second) != UNZ_OK) {
            why = "the ZIP archive is damaged";
            return false;
        }
        bytes.assign(static_cast<size_t>(member.size), '\0');
        const int got =
            unzReadCurrentFile(zip->second, bytes.data(), static_cast<unsigned>(bytes.size()));
        const int closed = unzCloseCurrentFile(zip->second);
        if (got != static_cast<int>(bytes.size()) || closed != UNZ_OK) {
            why = "the ZIP archive is damaged";
            return false;
        }
        return true;
    }

    // A member archive, written out as a file of its own beside the archive.
    bool Open(const std::string& archive, const ZipMember& member, std::string& inner,
              std::string& why) {
        std::string bytes;
        if (!Read(archive, member, bytes, why)) {
            return false;
        }
        inner = archive + "." + std::to_string(++made) + ".zip";
        std::FILE* file = std::fopen(inner.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!written) {
            std::remove(inner.c_str());
            why = "no room for it in memory";
        }
        return written;
    }

    void Close(const std::string& inner) {
        const auto zip = open.find(inner);
        if (zip != open.end()) {
            unzClose(zip->second);
            open.erase(zip);
        }
        std::remove(inner.c_str());
    }
};

} // namespace

extern "C" {

// Begins an import: forgets the last one's files, tiles and texts.
void DemReset() {
    Import = PageImport{};
}

// A file given to the import (an input, or a file beside one), shown and
// found by its name: its first `count` bytes (at most 1 MB) and its size.
void DemAddFile(const char* name, const uint8_t* bytes, int count, double size) {
    BesideFile file;
    file.regular = true;
    file.size = static_cast<long long>(size);
    file.start.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    Import.files[name] = file;
}

// How an input is read: 0 a raster (GDAL's), 1 a ZIP archive and 2 a DEM XML
// candidate (their bytes to be read here, DemReadTiles); -1 refused.
int DemKindOf(const char* name) {
    const std::string virtualName = VirtualFileSystemProblem(name);
    if (!virtualName.empty()) {
        return Fail(virtualName);
    }
    const auto file = Import.files.find(name);
    if (file == Import.files.end()) {
        return Fail(std::string(name) + ": cannot be opened: No such file or directory");
    }
    const std::string& start = file->second.start;
    switch (KindOfInput(start.data(), std::min(start.size(), InputStartBytes), file->second.size)) {
    case InputKind::ZipArchive:
        return 1;
    case InputKind::DemXml:
        return 2;
    case InputKind::Raster:
        return 0;
    }
    return 0;
}

// Reads the DEM XML tiles of the input at `path` in this module's files,
// shown as `name`: a ZIP archive (zip != 0) or an XML document. Returns the
// tiles read (DemTile*, DemTileGroups), 0 for an XML document that holds no
// DEM (a raster of GDAL's), -1 after a refusal.
int DemReadTiles(const char* path, const char* name, int zip) {
    Import.tiles.clear();
    Import.tileNames.clear();
    if (zip != 0) {
        MinizipArchives archives;
        const ZipReader reader = {
            [&](const std::string& a, std::vector<ZipMember>& m) { archives.List(a, m); },
            [&](const std::string& a, const ZipMember& m, std::string& b, std::string& why) {
                return archives.Read(a, m, b, why);
            },
            [&](const std::string& a, const ZipMember& m, std::string& inner, std::string& why) {
                return archives.Open(a, m, inner, why);
            },
            [&](const std::string& inner) { archives.Close(inner); },
        };
        if (!ReadZipTiles(reader, path, name, Import.budget, Import.tiles, Import.tileNames,
                          Import.error)) {
            return -1;
        }
        Import.sources.push_back(ZipSourceLine(name, static_cast<long>(Import.tiles.size())));
        return static_cast<int>(Import.tiles.size());
    }
    std::string text;
    std::FILE* file = std::fopen(path, "rb");
    if (file != nullptr) {
        char block[1 << 16];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            text.append(block, n);
        }
        std::fclose(file);
    }
    const DemXmlResult result =
        ReadDemXmlInput(name, text, Import.budget, Import.tiles, Import.error);
    if (result == DemXmlResult::Corrupt || result == DemXmlResult::TooLarge) {
        return -1;
    }
    if (result == DemXmlResult::NotDem) {
        return 0;
    }
    Import.tileNames.assign(Import.tiles.size(), name);
    Import.sources.push_back(DemXmlSourceLine(name));
    return static_cast<int>(Import.tiles.size());
}

// Tile i of the last input read: columns, rows, south, west, north, east and
// the number of its tuples into out[0..6].
void DemTileInfo(int i, double* out) {
    const DemTile& tile = Import.tiles[static_cast<size_t>(i)];
    const double values[] = {static_cast<double>(tile.columns),
                             static_cast<double>(tile.rows),
                             tile.south,
                             tile.west,
                             tile.north,
                             tile.east,
                             static_cast<double>(tile.tuples.size())};
    std::memcpy(out, values, sizeof values);
}

// The heights of tile i's tuples, Float64: the raw file its VRTs read.
const double* DemTileHeights(int i) {
    return Import.tiles[static_cast<size_t>(i)].tuples.data();
}

const char* DemTileName(int i) {
    return Import.tileNames[static_cast<size_t>(i)].c_str();
}

int DemTilePieceCount(int i) {
    return static_cast<int>(TilePieces(Import.tiles[static_cast<size_t>(i)]).size());
}

// The VRT of piece k of tile i (the rectangle of the grid its tuples fill
// there) over the raw file of the tile's tuples at `raw` in GDAL's files.
const char* DemTilePieceVrt(int i, int k, const char* raw) {
    const TilePiece piece =
        TilePieces(Import.tiles[static_cast<size_t>(i)])[static_cast<size_t>(k)];
    Import.text = "<VRTDataset rasterXSize=\"" + std::to_string(piece.columns) +
                  "\" rasterYSize=\"" + std::to_string(piece.rows) +
                  "\"><VRTRasterBand dataType=\"Float64\" band=\"1\" "
                  "subClass=\"VRTRawRasterBand\"><SourceFilename relativeToVRT=\"0\">" +
                  XmlText(raw) + "</SourceFilename><ImageOffset>" +
                  std::to_string(8 * piece.first) +
                  "</ImageOffset><PixelOffset>8</PixelOffset>"
                  "<LineOffset>" +
                  std::to_string(8L * piece.columns) +
                  "</LineOffset><ByteOrder>LSB</ByteOrder></VRTRasterBand></VRTDataset>";
    return Import.text.c_str();
}

// The VRT of tile i, its whole grid in its geographic system with no data
// where no tuple is, over the VRTs of its pieces at `prefix`K.vrt.
const char* DemTileVrt(int i, const char* prefix) {
    const DemTile& tile = Import.tiles[static_cast<size_t>(i)];
    const double t[6] = {tile.west, (tile.east - tile.west) / tile.columns, 0.0, tile.north,
                         0.0,       -(tile.north - tile.south) / tile.rows};
    std::string sources;
    int k = 0;
    for (const TilePiece& piece : TilePieces(tile)) {
        const std::string size = "xSize=\"" + std::to_string(piece.columns) + "\" ySize=\"" +
                                 std::to_string(piece.rows) + "\"";
        sources += "<SimpleSource><SourceFilename relativeToVRT=\"0\">" +
                   XmlText(prefix + std::to_string(k++)) +
                   ".vrt</SourceFilename><SourceBand>1</SourceBand><SrcRect xOff=\"0\" "
                   "yOff=\"0\" " +
                   size + "/><DstRect xOff=\"" + std::to_string(piece.column) + "\" yOff=\"" +
                   std::to_string(piece.row) + "\" " + size + "/></SimpleSource>";
    }
    Import.text = "<VRTDataset rasterXSize=\"" + std::to_string(tile.columns) +
                  "\" rasterYSize=\"" + std::to_string(tile.rows) + "\"><SRS>" + XmlText(tile.crs) +
                  "</SRS><GeoTransform>" + TransformText(t) +
                  "</GeoTransform><VRTRasterBand dataType=\"Float64\" band=\"1\"><NoDataValue>" +
                  Number(DemXmlNoData) + "</NoDataValue>" + sources +
                  "</VRTRasterBand></VRTDataset>";
    return Import.text.c_str();
}

// The tiles of the last input in the groups that are joined into one
// dataset: one group a line, its tiles' numbers separated by spaces.
const char* DemTileGroups() {
    Import.text.clear();
    for (const std::vector<size_t>& group : TileGroups(Import.tiles)) {
        for (size_t k = 0; k < group.size(); ++k) {
            Import.text += (k == 0 ? "" : " ") + std::to_string(group[k]);
        }
        Import.text += "\n";
    }
    return Import.text.c_str();
}

// Checks the files beside the raster input `name` (DemAddFile); 0, or -1.
int DemCheckBeside(const char* name) {
    const LookBeside look = [](const std::string& path, size_t bytes, BesideFile& file) {
        const auto found = Import.files.find(path);
        if (found == Import.files.end()) {
            return false;
        }
        file = found->second;
        file.start.resize(std::min(file.start.size(), bytes));
        return true;
    };
    const std::string problem = BesideFilesProblem(name, name, look);
    return problem.empty() ? 0 : Fail(problem);
}

// The raster input `name` as GDAL opened it (opened 0: no allowed driver
// did), columns x rows pixels, with its driver: 0, or -1 refused.
int DemRasterOpened(const char* name, int opened, double columns, double rows, const char* driver) {
    const auto file = Import.files.find(name);
    const BesideFile none;
    const BesideFile& input = file != Import.files.end() ? file->second : none;
    if (opened == 0) {
        return Fail(UnreadableInputProblem(name, input.start.data(),
                                           std::min(input.start.size(), InputStartBytes)));
    }
    const std::string claims = RasterClaimProblem(name, static_cast<long long>(columns),
                                                  static_cast<long long>(rows), input.size);
    if (!claims.empty()) {
        return Fail(claims);
    }
    Import.sources.push_back(RasterSourceLine(name, driver));
    return 0;
}

// The plan for a source shown as `name`, read from `path` in GDAL's files
// (empty for a dataset of tiles): facts[0..15] = columns, rows, bands, has
// transform, transform[6], has scale, scale, has offset, offset, has no data,
// no data; its system's WKT ("" for none) and band 1's unit. Its notes go to
// DemNotes. Returns 0 when it is warped as it is, 1 when through a view
// whose VRT is DemText, -1 refused.
int DemPlanSource(const char* name, const char* path, const double* facts, const char* wkt,
                  const char* unit) {
    RasterFacts raster;
    raster.columns = static_cast<int>(facts[0]);
    raster.rows = static_cast<int>(facts[1]);
    raster.bands = static_cast<int>(facts[2]);
    raster.hasTransform = facts[3] != 0;
    std::memcpy(raster.transform, facts + 4, sizeof raster.transform);
    raster.hasScale = facts[10] != 0;
    raster.scale = facts[11];
    raster.hasOffset = facts[12] != 0;
    raster.offset = facts[13];
    const bool hasNoData = facts[14] != 0;
    const double noData = facts[15];
    const std::string own = wkt;
    raster.hasCrs = !own.empty();
    raster.compound = WktIsCompound(own);
    raster.verticalMetres = WktVerticalMetres(own);
    raster.unit = unit;
    SourcePlan plan;
    if (!PlanSource(name, raster, plan, Import.error)) {
        return -1;
    }
    for (const std::string& note : plan.notes) {
        AddNote(note);
    }
    if (!plan.view) {
        return 0;
    }
    if (*path == '\0') {
        return Fail(MetresViewProblem(name, "it has no file"));
    }
    const std::string crs = plan.crs == CrsChoice::Wgs84        ? "EPSG:4326"
                            : plan.crs == CrsChoice::Horizontal ? WktHorizontal(own)
                                                                : own;
    const std::string columns = std::to_string(raster.columns);
    const std::string rows = std::to_string(raster.rows);
    // The source's no-data value is left out of the view, whose own no data
    // is NaN. Without dataAxisToSRSAxisMapping, GDAL takes the system in
    // longitude, latitude order, as demconv does.
    Import.text = "<VRTDataset rasterXSize=\"" + columns + "\" rasterYSize=\"" + rows + "\"><SRS>" +
                  XmlText(crs) + "</SRS><GeoTransform>" + TransformText(raster.transform) +
                  "</GeoTransform><VRTRasterBand dataType=\"Float64\" band=\"1\">"
                  "<NoDataValue>nan</NoDataValue><ComplexSource><SourceFilename "
                  "relativeToVRT=\"0\">" +
                  XmlText(path) +
                  "</SourceFilename><SourceBand>1</SourceBand><SrcRect xOff=\"0\" yOff=\"0\" "
                  "xSize=\"" +
                  columns + "\" ySize=\"" + rows + "\"/><DstRect xOff=\"0\" yOff=\"0\" xSize=\"" +
                  columns + "\" ySize=\"" + rows + "\"/><ScaleOffset>" + Number(plan.viewOffset) +
                  "</ScaleOffset><ScaleRatio>" + Number(plan.viewRatio) + "</ScaleRatio>" +
                  (hasNoData ? "<NODATA>" + Number(noData) + "</NODATA>" : "") +
                  "</ComplexSource></VRTRasterBand></VRTDataset>";
    return 1;
}

// The geographic system of the first source's system (WKT): the system the
// window and the warp are in. Its WKT, or "" after a refusal of `name`.
const char* DemGeographic(const char* name, const char* wkt) {
    Import.geographic = WktGeographic(wkt);
    if (Import.geographic.empty()) {
        Fail(NoLatLonProblem(name));
    }
    return Import.geographic.c_str();
}

// A source's extent from GDAL's suggested warp into the geographic system:
// its transform[0..5], columns and rows.
void DemAddExtent(const double* transform, int columns, int rows) {
    Import.extents.push_back(SuggestedExtent(transform, columns, rows));
}

// The refusal of a source GDAL cannot bring into the geographic system, with
// GDAL's reason (DemError).
void DemUnprojectable(const char* name, const char* why) {
    Fail(UnprojectableProblem(name, why));
}

// The window of the request over the sources' extents: request[0..9] =
// haveCenter, lat, lon, haveSize, km, haveBounds, west, south, east, north.
// Its note (DemNotes), window[0..3] = south, west, north, east; 0, or -1.
int DemChooseWindow(const double* request, int cells, double* window) {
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
    const DataExtent extent = UnionOfExtents(Import.extents);
    if (!GridCellsFit(cells, Import.error) ||
        !ChooseWindow(r, extent, cells, Import.window, Import.error)) {
        return -1;
    }
    Import.cells = cells;
    AddNote(UpsamplingNote(Import.window, extent, cells));
    const GeoWindow& w = Import.window;
    const double values[] = {w.south, w.west, w.north, w.east};
    std::memcpy(window, values, sizeof values);
    return 0;
}

// gdalwarp's options for the warp onto the window, one a line: the grid of
// the window in the geographic system, Float64 with NaN for no data where no
// source reaches, the resampling; as a raw grid (ENVI) GDAL's files can hand
// back.
const char* DemWarpOptions(const char* resampling) {
    double t[6];
    GridTransform(Import.window, Import.cells, t);
    const GeoWindow& w = Import.window;
    const std::string cells = std::to_string(Import.cells);
    const std::vector<std::string> options = {"-of",
                                              "ENVI",
                                              "-ot",
                                              "Float64",
                                              "-t_srs",
                                              Import.geographic,
                                              "-te",
                                              Number(w.west),
                                              Number(w.south),
                                              Number(w.east),
                                              Number(w.north),
                                              "-ts",
                                              cells,
                                              cells,
                                              "-r",
                                              resampling,
                                              "-dstnodata",
                                              "nan",
                                              "-wo",
                                              "INIT_DEST=NO_DATA"};
    Import.text.clear();
    for (const std::string& option : options) {
        Import.text += option + "\n";
    }
    return Import.text.c_str();
}

// The refusal of a failed warp, with GDAL's reason (DemError).
void DemWarpFailed(const char* why) {
    Fail(WarpProblem(why));
}

// The refusal where GDAL cannot hold a tile of `name` (what 0), join its
// tiles (1) or open its view in metres (2), with GDAL's reason (DemError).
void DemGdalFailed(int what, const char* name, const char* why) {
    Fail(what == 0   ? TileMemoryProblem(name, why)
         : what == 1 ? TileJoinProblem(name, why)
                     : MetresViewProblem(name, why));
}

// The mesh map file of the warped grid (cells x cells Float64 samples, NaN
// no data, row 0 the northern one): the file through DemText, its warning
// (DemNotes) and its summary (DemSummary, `output` its last line); 0, or -1.
int DemMeshMap(const uint8_t* bytes, int size, const char* output) {
    WarpedGrid grid;
    grid.bytes = bytes;
    grid.size = static_cast<size_t>(size);
    grid.sampleBytes = 8;
    grid.cells = Import.cells;
    grid.window = Import.window;
    MeshMapCounts counts;
    if (!MeshMapOfWarpedGrid(grid, Import.text, counts, Import.error)) {
        return -1;
    }
    AddNote(ClampingWarning(counts.clamped));
    for (const std::string& line :
         SummaryLines(Import.sources, Import.window, Import.cells, counts, output)) {
        Import.summary += line + "\n";
    }
    return 0;
}

const char* DemText() {
    return Import.text.c_str();
}

int DemTextLength() {
    return static_cast<int>(Import.text.size());
}

// The notes so far, one a line.
const char* DemNotes() {
    return Import.notes.c_str();
}

// The summary of the mesh map made, one line each.
const char* DemSummary() {
    return Import.summary.c_str();
}

const char* DemError() {
    return Import.error.c_str();
}

// The allowed raster drivers, one name a line.
const char* DemAllowedDrivers() {
    Import.text.clear();
    for (const std::string& driver : AllowedRasterDrivers()) {
        Import.text += driver + "\n";
    }
    return Import.text.c_str();
}

} // extern "C"
