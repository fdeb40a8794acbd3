// demconv's inputs opened: rasters of the allowed formats, FG-GML DEM XML
// files and ZIP archives of them (read in memory), and inputs from pipes.
// Untrusted files read only themselves: a GDAL VRT (which can name any file
// or address) is refused whatever its name, and so are GDAL's virtual and
// network file systems; the other formats GDAL knows are not tried.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>

#include "importer/core/dem_xml.h"
#include "importer/gdal/gdal_errors.h"
#include "importer/gdal/source_set.h"

namespace {

bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) {
            return false;
        }
    }
    return true;
}

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

std::string Plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The allowed drivers as GDALOpenEx takes them, NULL-terminated.
std::vector<const char*> AllowedDriverList() {
    std::vector<const char*> list;
    for (const std::string& name : AllowedRasterDrivers()) {
        if (GDALGetDriverByName(name.c_str()) != nullptr) {
            list.push_back(name.c_str());
        }
    }
    list.push_back(nullptr);
    return list;
}

// An in-memory dataset of one DEM tile, in the tile's geographic coordinates.
GDALDatasetH TileDataset(const DemTile& tile) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    GDALDatasetH dataset = GDALCreate(memory, "", tile.columns, tile.rows, 1, GDT_Float64, nullptr);
    if (dataset == nullptr) {
        return nullptr;
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALSetRasterNoDataValue(band, DemXmlNoData);
    double transform[6] = {tile.west, (tile.east - tile.west) / tile.columns, 0.0, tile.north,
                           0.0,       -(tile.north - tile.south) / tile.rows};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetFromUserInput(crs, tile.crs.c_str());
    GDALSetSpatialRef(dataset, crs);
    OSRDestroySpatialReference(crs);
    const CPLErr written = GDALRasterIO(band, GF_Write, 0, 0, tile.columns, tile.rows,
                                        const_cast<double*>(tile.heights.data()), tile.columns,
                                        tile.rows, GDT_Float64, 0, 0);
    if (written != CE_None) {
        GDALClose(dataset);
        return nullptr;
    }
    return dataset;
}

// The tiles of one input (the DEM XML tiles of an archive), joined into one
// grid where they share a coordinate system and a cell size, as the one
// surface they are cut from: a VRT in memory (no name, never written), later
// tiles over earlier ones. Warped one by one, the cells along their seams
// would each take only one tile's share.
bool JoinTiles(GdalSources& set, size_t first, std::string& error) {
    std::vector<Source> tiles(set.sources.begin() + static_cast<std::ptrdiff_t>(first),
                              set.sources.end());
    set.sources.resize(first);
    std::vector<bool> taken(tiles.size(), false);
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        double a[6], b[6];
        GDALGetGeoTransform(tiles[i].dataset, a);
        std::vector<GDALDatasetH> group;
        for (size_t j = i; j < tiles.size(); ++j) {
            GDALGetGeoTransform(tiles[j].dataset, b);
            // The cell sizes are worked out from each tile's envelope: equal
            // to far below a millimetre.
            if (!taken[j] && std::fabs(a[1] - b[1]) <= 1e-9 * std::fabs(a[1]) &&
                std::fabs(a[5] - b[5]) <= 1e-9 * std::fabs(a[5]) &&
                OSRIsSame(GDALGetSpatialRef(tiles[i].dataset),
                          GDALGetSpatialRef(tiles[j].dataset))) {
                taken[j] = true;
                group.push_back(tiles[j].dataset);
                set.tiles.push_back(tiles[j].dataset);
            }
        }
        Source joined = tiles[i];
        if (group.size() > 1) {
            ClearGdalError();
            joined.dataset = GDALBuildVRT("", static_cast<int>(group.size()), group.data(), nullptr,
                                          nullptr, nullptr);
            if (joined.dataset == nullptr) {
                return Fail(error, joined.name +
                                       ": its DEM XML tiles cannot be joined: " + LastGdalError());
            }
        } else {
            set.tiles.pop_back(); // a tile alone is its own source
        }
        set.sources.push_back(joined);
    }
    return true;
}

struct Opener {
    GdalSources& set;
    std::string& error;
    DemXmlBudget budget;
    long zipMembers = 0;

    // Adds the tiles of one DEM XML document. NotDem documents add nothing.
    bool AddDemXml(const std::string& name, const std::string& text, DemXmlResult& result) {
        std::vector<DemTile> tiles;
        std::string why;
        result = ReadDemXml(text.data(), text.size(), tiles, why, budget);
        if (result == DemXmlResult::Corrupt) {
            return Fail(error, name + ": corrupt DEM XML: " + why);
        }
        if (result == DemXmlResult::TooLarge) {
            return Fail(error, name + ": " + why);
        }
        for (DemTile& tile : tiles) {
            Source source;
            source.name = name;
            ClearGdalError();
            source.dataset = TileDataset(tile);
            std::vector<double>().swap(tile.heights);
            if (source.dataset == nullptr) {
                return Fail(error, name + ": cannot hold the DEM in memory: " + LastGdalError());
            }
            set.sources.push_back(source);
        }
        return true;
    }

    // The whole file through GDAL's virtual file system, at most `limit` bytes.
    bool ReadWholeFile(const std::string& path, const std::string& shown, std::string& bytes) {
        GByte* data = nullptr;
        vsi_l_offset size = 0;
        ClearGdalError();
        if (!VSIIngestFile(nullptr, path.c_str(), &data, &size, MaxDemXmlBytes)) {
            return Fail(error,
                        shown + ": cannot be read (larger than " +
                            std::to_string(MaxDemXmlBytes >> 20) +
                            " MB, more than a DEM XML file holds, or damaged): " + LastGdalError());
        }
        bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        VSIFree(data);
        return true;
    }

    // The DEM XML files of a ZIP archive, and of ZIP archives inside it.
    bool AddZipMembers(const std::string& archive, const std::string& shown, int depth,
                       long& tiles) {
        if (depth > MaxZipDepth) {
            return Fail(error, shown + ": ZIP archives nested more than " +
                                   std::to_string(MaxZipDepth) + " deep");
        }
        ClearGdalError();
        char** members = VSIReadDirRecursive(archive.c_str());
        bool ok = true;
        for (int i = 0; ok && members != nullptr && members[i] != nullptr; ++i) {
            if (++zipMembers > MaxZipMembers) {
                ok = Fail(error, shown + ": more than " + std::to_string(MaxZipMembers) +
                                     " members in its ZIP archives");
                break;
            }
            const std::string member = members[i];
            const std::string path = archive + "/" + member;
            if (EndsWith(member, ".zip")) {
                ok =
                    AddZipMembers("/vsizip/{" + path + "}", shown + "/" + member, depth + 1, tiles);
                continue;
            }
            if (!EndsWith(member, ".xml")) {
                continue;
            }
            std::string text;
            if (!ReadWholeFile(path, shown + "/" + member, text)) {
                ok = false;
                break;
            }
            const size_t before = set.sources.size();
            DemXmlResult result = DemXmlResult::NotDem;
            ok = AddDemXml(shown + "/" + member, text, result);
            tiles += static_cast<long>(set.sources.size() - before);
        }
        CSLDestroy(members);
        return ok;
    }

    // A pipe's bytes, read once into a file in memory that keeps the input's
    // name (an SRTM tile is placed by it).
    bool ReadPipe(const std::string& path, std::string& memoryPath) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            return Fail(error, path + ": cannot be opened: " + std::strerror(errno));
        }
        std::string bytes;
        char block[1 << 16];
        ssize_t n = 0;
        while ((n = read(fd, block, sizeof block)) != 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 || static_cast<long long>(bytes.size()) + n > MaxPipedBytes) {
                const std::string why = n < 0 ? std::strerror(errno)
                                              : "more than " + std::to_string(MaxPipedBytes >> 20) +
                                                    " MB, more than demconv reads from a pipe";
                close(fd);
                return Fail(error, path + ": cannot be read: " + why);
            }
            bytes.append(block, static_cast<size_t>(n));
        }
        close(fd);
        const size_t slash = path.rfind('/');
        memoryPath = "/vsimem/demconv-pipe-" + std::to_string(set.memoryFiles.size()) + "/" +
                     (slash == std::string::npos ? path : path.substr(slash + 1));
        set.memoryFiles.push_back(memoryPath);
        GByte* copy = static_cast<GByte*>(VSIMalloc(bytes.size() + 1));
        if (copy != nullptr) {
            std::memcpy(copy, bytes.data(), bytes.size());
        }
        // The file in memory owns the copy from here on.
        VSILFILE* file = copy != nullptr
                             ? VSIFileFromMemBuffer(memoryPath.c_str(), copy, bytes.size(), TRUE)
                             : nullptr;
        const bool written = file != nullptr;
        if (file != nullptr) {
            VSIFCloseL(file);
        } else {
            VSIFree(copy);
        }
        return written || Fail(error, path + ": cannot be held in memory");
    }

    // The first bytes of a file and its size.
    bool ReadStart(const std::string& path, char* start, size_t& count, long long& size) {
        VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
        if (file == nullptr) {
            return Fail(error, path + ": cannot be opened: " + std::strerror(errno));
        }
        count = VSIFReadL(start, 1, 512, file);
        VSIFSeekL(file, 0, SEEK_END);
        size = static_cast<long long>(VSIFTellL(file));
        VSIFCloseL(file);
        return true;
    }

    // GDAL reads a raster's overviews and mask from files beside it, whatever
    // driver they need: a VRT there would bring any file's bytes into the
    // heights as the input's overview. Such files must be TIFFs (GDAL makes
    // them so), and a .aux.xml may not name an overview file of its own.
    bool SidecarsAreSafe(const std::string& input, const std::string& path) {
        const char* tiff[] = {"GTiff", nullptr};
        std::vector<std::string> names = {path};
        for (size_t i = 0; i < names.size() && i < 8; ++i) {
            for (const char* suffix : {".ovr", ".OVR", ".msk", ".MSK"}) {
                const std::string side = names[i] + suffix;
                struct stat info {};
                if (stat(side.c_str(), &info) != 0) {
                    continue;
                }
                if (!S_ISREG(info.st_mode) ||
                    GDALIdentifyDriverEx(side.c_str(), GDAL_OF_RASTER, tiff, nullptr) == nullptr) {
                    return Fail(error, input + ": the file beside it, " + side +
                                           ", is not a TIFF, as GDAL's overviews and masks are "
                                           "(a VRT there can name any file): remove it, or give "
                                           "a copy of the input without it");
                }
                names.push_back(side);
            }
        }
        std::string aux;
        GByte* data = nullptr;
        vsi_l_offset size = 0;
        const std::string auxPath = path + ".aux.xml";
        if (VSIIngestFile(nullptr, auxPath.c_str(), &data, &size, 1 << 20)) {
            aux.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
            VSIFree(data);
        }
        if (aux.find("OVERVIEW_FILE") != std::string::npos) {
            return Fail(error, input + ": " + auxPath +
                                   " names an overview file of its own, which can be any "
                                   "file: remove it, or give a copy of the input without it");
        }
        return true;
    }

    bool OpenRaster(const std::string& input, const std::string& path, long long bytes) {
        if (!SidecarsAreSafe(input, path)) {
            return false;
        }
        const std::vector<const char*> allowed = AllowedDriverList();
        const char* vrt[] = {"VRT", nullptr};
        ClearGdalError();
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                          allowed.data(), nullptr, nullptr);
        if (dataset == nullptr) {
            if (GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, vrt, nullptr) != nullptr) {
                return Fail(error, input + ": is a GDAL VRT, which can name any file or address: "
                                           "demconv does not read VRTs; give the files it names "
                                           "as inputs, or make it a GeoTIFF (gdal_translate)");
            }
            return Fail(error, input + ": neither a raster of the formats demconv reads (see "
                                       "demconv --help) nor a DEM XML file");
        }
        Source source;
        source.dataset = dataset;
        source.name = input;
        const long long pixels =
            static_cast<long long>(GDALGetRasterXSize(dataset)) * GDALGetRasterYSize(dataset);
        if (pixels > MaxRasterPixels && (pixels - MaxRasterPixels) / RasterPixelsPerByte > bytes) {
            GDALClose(dataset);
            return Fail(error, input + ": claims " + std::to_string(GDALGetRasterXSize(dataset)) +
                                   " x " + std::to_string(GDALGetRasterYSize(dataset)) +
                                   " pixels, more than a file of its size holds");
        }
        set.sources.push_back(source);
        return true;
    }

    bool OpenInput(const std::string& input, std::vector<std::string>& names) {
        if (input.rfind("/vsi", 0) == 0) {
            return Fail(error, input + ": GDAL's virtual and network file systems are not "
                                       "read: give a file (ZIP archives are opened as they are)");
        }
        struct stat info {};
        if (stat(input.c_str(), &info) != 0) {
            return Fail(error, input + ": cannot be opened: " + std::strerror(errno));
        }
        std::string path = input;
        if (S_ISDIR(info.st_mode)) {
            return Fail(error, input + ": is a folder: give the files in it (of an Arc/Info "
                                       "binary grid, its hdr.adf)");
        }
        if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            if (!ReadPipe(input, path)) {
                return false;
            }
        } else if (!S_ISREG(info.st_mode)) {
            return Fail(error, input + ": is a device, not a file");
        }
        char start[512];
        size_t count = 0;
        long long bytes = 0;
        if (!ReadStart(path, start, count, bytes)) {
            return false;
        }
        const size_t before = set.sources.size();
        if (count >= 4 && std::memcmp(start, "PK", 2) == 0 &&
            ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6))) {
            long tiles = 0;
            if (!AddZipMembers("/vsizip/{" + path + "}", input, 1, tiles)) {
                return false;
            }
            if (tiles == 0) {
                return Fail(error, input + ": the ZIP archive holds no DEM XML file");
            }
            names.push_back(input + " (ZIP archive, " +
                            Plural(tiles, "DEM XML tile", "DEM XML tiles") + ")");
            return true;
        }
        if (LooksLikeXml(start, count) && bytes <= MaxDemXmlBytes) {
            std::string text;
            DemXmlResult result = DemXmlResult::NotDem;
            if (!ReadWholeFile(path, input, text) || !AddDemXml(input, text, result)) {
                return false;
            }
            if (result == DemXmlResult::Read) {
                names.push_back(input + " (FG-GML DEM XML)");
                return true;
            }
            // Other XML documents are GDAL's to open, of the allowed formats.
        }
        if (!OpenRaster(input, path, bytes)) {
            return false;
        }
        Source& source = set.sources[before];
        names.push_back(input + " (" +
                        GDALGetDriverShortName(GDALGetDatasetDriver(source.dataset)) + ")");
        return true;
    }
};

} // namespace

void StartGdal(void (*note)(const std::string& text)) {
    GDALAllRegister();
    CatchGdalErrors(note);
}

void StopGdal() {
    GDALDestroy();
}

GdalSources* OpenSources(const std::vector<std::string>& inputs, std::vector<std::string>& names,
                         std::string& error) {
    GdalSources* set = new GdalSources;
    Opener opener{*set, error, DemXmlBudget{}};
    for (const std::string& input : inputs) {
        const size_t before = set->sources.size();
        if (!opener.OpenInput(input, names) ||
            (set->sources.size() > before + 1 && !JoinTiles(*set, before, error))) {
            CloseSources(set);
            return nullptr;
        }
        for (size_t i = before; i < set->sources.size(); ++i) {
            if (!PrepareSource(set->sources[i], error)) {
                CloseSources(set);
                return nullptr;
            }
        }
    }
    return set;
}

void CloseSources(GdalSources* set) {
    if (set == nullptr) {
        return;
    }
    for (Source& source : set->sources) {
        if (source.view != nullptr) {
            GDALClose(source.view);
        }
    }
    for (Source& source : set->sources) {
        GDALClose(source.dataset);
    }
    for (GDALDatasetH tile : set->tiles) {
        GDALClose(tile);
    }
    for (const std::string& path : set->memoryFiles) {
        VSIUnlink(path.c_str());
    }
    if (set->geographic != nullptr) {
        OSRDestroySpatialReference(set->geographic);
    }
    delete set;
}
