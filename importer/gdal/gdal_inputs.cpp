// demconv's inputs opened: rasters of the allowed formats, FG-GML DEM XML
// files and ZIP archives of them (read in memory), and inputs from pipes.
// Untrusted files read only themselves: what is read and refused is the
// import core's to say (importer/core/input_rules.h, zip_walk.h); this file
// reads the files for it and hands them to GDAL.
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
#include <gdal_vrt.h>

#include "importer/core/dem_tiles.h"
#include "importer/core/dem_xml.h"
#include "importer/core/input_rules.h"
#include "importer/core/zip_walk.h"
#include "importer/gdal/gdal_errors.h"
#include "importer/gdal/source_set.h"

namespace {

// Sets the reason and returns false, so that a failing step can be written as one return
// statement.
bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// The allowed drivers as GDALOpenEx takes them, NULL-terminated.
std::vector<const char*> AllowedDriverList() {
    // The pointers lead into the static strings of AllowedRasterDrivers, so they stay valid after
    // this returns. The list itself must outlive the GDALOpenEx call it is given to. A driver this
    // GDAL was built without is left out.
    std::vector<const char*> list;
    for (const std::string& name : AllowedRasterDrivers()) {
        if (GDALGetDriverByName(name.c_str()) != nullptr) {
            list.push_back(name.c_str());
        }
    }
    list.push_back(nullptr);
    return list;
}

// One DEM tile as a dataset of its whole grid in its geographic coordinates:
// a VRT in memory (no name, never written) over datasets in memory of the
// rectangles its tuples fill, no data elsewhere, so that it takes the memory
// of its tuples, not of the grid it claims. The rectangles go to `held`, to
// be closed after it.
GDALDatasetH TileDataset(const DemTile& tile, std::vector<GDALDatasetH>& held) {
    // The VRT reads through to the part datasets and does not own them. On failure only the VRT is
    // closed here; the parts already in held are left to whoever owns held.
    VRTDatasetH dataset = VRTCreate(tile.columns, tile.rows);
    // GDAL's order: west edge, cell width, 0, north edge, 0, cell height, which is negative
    // because rows run southwards. A tile from 140 to 141 east and 36 to 37 north with 100 columns
    // and 200 rows gets steps of 0.01 and -0.005 degrees.
    double transform[6] = {tile.west, (tile.east - tile.west) / tile.columns, 0.0, tile.north,
                           0.0,       -(tile.north - tile.south) / tile.rows};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    // Longitude first, whatever axis order the definition of the coordinate system gives, since
    // the transform above has longitude as x.
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetFromUserInput(crs, tile.crs.c_str());
    GDALSetSpatialRef(dataset, crs);
    OSRDestroySpatialReference(crs);
    VRTAddBand(dataset, GDT_Float64, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    // Cells that no piece covers read as this value, and so do tuples that hold it, so both count
    // as no data.
    GDALSetRasterNoDataValue(band, DemXmlNoData);
    GDALDriverH memory = GDALGetDriverByName("MEM");
    for (const TilePiece& piece : TilePieces(tile)) {
        GDALDatasetH part =
            GDALCreate(memory, "", piece.columns, piece.rows, 1, GDT_Float64, nullptr);
        if (part == nullptr) {
            GDALClose(dataset);
            return nullptr;
        }
        // Held before it is filled, so that the part is also closed when one of the next two calls
        // fails.
        held.push_back(part);
        GDALRasterBandH partBand = GDALGetRasterBand(part, 1);
        // Writing copies the piece's tuples into the part, which is why AddTiles may free them
        // once this returns. The const_cast is needed because GDALRasterIO takes one pointer type
        // for both directions; GF_Write only reads from it.
        if (GDALRasterIO(partBand, GF_Write, 0, 0, piece.columns, piece.rows,
                         const_cast<double*>(tile.tuples.data() + piece.first), piece.columns,
                         piece.rows, GDT_Float64, 0, 0) != CE_None ||
            VRTAddSimpleSource(static_cast<VRTSourcedRasterBandH>(band), partBand, 0, 0,
                               piece.columns, piece.rows, piece.column, piece.row, piece.columns,
                               piece.rows, nullptr, VRT_NODATA_UNSET) != CE_None) {
            GDALClose(dataset);
            return nullptr;
        }
    }
    return dataset;
}

// The first `count` bytes of a file (or all of a shorter one) and its size.
bool ReadStart(const std::string& path, size_t count, std::string& start, long long& size,
               std::string& error) {
    // The VSI functions open files on disk as well as the /vsimem/ copies of pipes, so callers
    // need not know which of them a path names.
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    if (file == nullptr) {
        return Fail(error, path + ": cannot be opened: " + std::strerror(errno));
    }
    start.assign(count, '\0');
    // Cut to the bytes that were read: a file of 10 bytes gives a start of 10, without the zeros
    // it was filled with.
    start.resize(VSIFReadL(start.data(), 1, start.size(), file));
    VSIFSeekL(file, 0, SEEK_END);
    size = static_cast<long long>(VSIFTellL(file));
    VSIFCloseL(file);
    return true;
}

// The whole file through GDAL's virtual file system, at most `limit` bytes;
// false with GDAL's reason in why.
bool ReadWholeFile(const std::string& path, long long limit, std::string& bytes, std::string& why) {
    // VSIIngestFile allocates the buffer and leaves it to the caller, hence the copy and VSIFree.
    // The error is cleared first so that why cannot hold the message of an earlier call.
    GByte* data = nullptr;
    vsi_l_offset size = 0;
    ClearGdalError();
    if (!VSIIngestFile(nullptr, path.c_str(), &data, &size, limit)) {
        why = LastGdalError();
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    VSIFree(data);
    return true;
}

// A file beside a raster, for the core's check of them.
bool LookBesideFile(const std::string& path, size_t bytes, BesideFile& file) {
    // False means that stat failed, as it does when there is no such file. Something that is not a
    // regular file is reported but never opened, since opening a pipe could block. If a regular
    // file cannot be opened, the size from stat stays and the failure is not passed on.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    file.regular = S_ISREG(info.st_mode);
    file.size = static_cast<long long>(info.st_size);
    std::string error;
    if (file.regular) {
        ReadStart(path, bytes, file.start, file.size, error);
    }
    return true;
}

// ZIP archives through GDAL's /vsizip/, for the core's walk.
const ZipReader& GdalZipReader() {
    // The archive given to these functions is already a /vsizip/{...} path, so a member's path is
    // just that, a slash and its name. The braces mark where the archive's name ends.
    static const ZipReader Reader = {
        [](const std::string& archive, std::vector<ZipMember>& members) {
            // The list is null when nothing could be listed, which leaves members as it was;
            // CSLDestroy accepts null.
            char** names = VSIReadDirRecursive(archive.c_str());
            for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
                VSIStatBufL info;
                const std::string path = archive + "/" + names[i];
                // Folders are dropped, and so are entries that cannot be looked up. The size comes
                // from the archive's directory, before anything is unpacked.
                if (VSIStatL(path.c_str(), &info) == 0 && !VSI_ISDIR(info.st_mode)) {
                    members.push_back({names[i], static_cast<long long>(info.st_size)});
                }
            }
            CSLDestroy(names);
        },
        [](const std::string& archive, const ZipMember& member, std::string& bytes,
           std::string& why) {
            return ReadWholeFile(archive + "/" + member.name, MaxDemXmlBytes, bytes, why);
        },
        [](const std::string& archive, const ZipMember& member, std::string& inner, std::string&) {
            // Nothing is unpacked here: the member is only named as an archive of its own. b.zip
            // within /vsizip/{a.zip} becomes /vsizip/{/vsizip/{a.zip}/b.zip}, and the functions
            // above take that like any other archive.
            inner = "/vsizip/{" + archive + "/" + member.name + "}";
            return true;
        },
        nullptr,
    };
    return Reader;
}

// Adds the tiles of one input to the sources: a tile alone as its own
// dataset, the tiles of each group joined into one (a VRT in memory: no name,
// never written; later tiles over earlier ones).
bool AddTiles(GdalSources& set, std::vector<DemTile>& tiles, const std::vector<std::string>& names,
              std::string& error) {
    // names runs parallel to tiles: names[i] is what error texts call tiles[i]. Each group adds
    // exactly one source, named after its first tile.
    for (const std::vector<size_t>& group : TileGroups(tiles)) {
        std::vector<GDALDatasetH> datasets;
        for (const size_t i : group) {
            ClearGdalError();
            GDALDatasetH dataset = TileDataset(tiles[i], set.tiles);
            // Swapping with an empty vector gives the memory back at once, which clear() would
            // not. The values now live in the datasets, so each tile is held twice only while it
            // is converted. The tiles cannot be used again afterwards.
            std::vector<double>().swap(tiles[i].tuples);
            if (dataset == nullptr) {
                // The datasets of this group are not in the set yet, so they are closed here.
                // Their parts are in set.tiles already and go with CloseSources.
                for (GDALDatasetH made : datasets) {
                    GDALClose(made);
                }
                return Fail(error, TileMemoryProblem(names[i], LastGdalError()));
            }
            datasets.push_back(dataset);
        }
        Source joined;
        joined.name = names[group.front()];
        if (datasets.size() == 1) {
            joined.dataset = datasets.front();
        } else {
            // The joined VRT reads from these datasets, so the set keeps them open. They come
            // after their own parts in set.tiles, and CloseSources goes through it backwards, so
            // each is closed before its parts. Added before the join, they are also closed if it
            // fails.
            set.tiles.insert(set.tiles.end(), datasets.begin(), datasets.end());
            ClearGdalError();
            joined.dataset = GDALBuildVRT("", static_cast<int>(datasets.size()), datasets.data(),
                                          nullptr, nullptr, nullptr);
            if (joined.dataset == nullptr) {
                return Fail(error, TileJoinProblem(joined.name, LastGdalError()));
            }
        }
        set.sources.push_back(joined);
    }
    return true;
}

// Opens the inputs of one OpenSources call one after the other, adding sources to the set. A
// method that returns false has put the reason in error; what it had already added stays in the
// set for CloseSources. The one budget serves all the ZIP and XML inputs of the call, not each of
// them anew.
struct Opener {
    GdalSources& set;
    std::string& error;
    DemXmlBudget budget;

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
            // A signal can interrupt a read before any byte has come; that is no failure, so the
            // read is tried again.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Checked before the block is added, so bytes never grows beyond the limit; a pipe of
            // exactly MaxPipedBytes is still accepted. The reason is made before close, which
            // could change errno.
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
        // The number of files so far gives each pipe a folder of its own, so two pipes of the same
        // name do not collide. The first one, /tmp/N35E138.hgt, becomes
        // /vsimem/demconv-pipe-0/N35E138.hgt.
        memoryPath = "/vsimem/demconv-pipe-" + std::to_string(set.memoryFiles.size()) + "/" +
                     (slash == std::string::npos ? path : path.substr(slash + 1));
        set.memoryFiles.push_back(memoryPath);
        // One byte more than needed, so that an empty pipe does not ask for 0 bytes, for which
        // malloc may return null.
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
            // Closing the handle leaves the file in memory; it stays until CloseSources unlinks
            // it. If no file was made, the copy is still owned here and is freed.
            VSIFCloseL(file);
        } else {
            VSIFree(copy);
        }
        return written || Fail(error, path + ": cannot be held in memory");
    }

    // input is the name the user gave, for messages; path is what is opened, which differs for a
    // pipe.
    bool OpenRaster(const std::string& input, const std::string& path, const std::string& start,
                    long long bytes, std::vector<std::string>& names) {
        // Comes before GDALOpenEx, because a driver reads the files beside a raster while it opens
        // it.
        const std::string beside = BesideFilesProblem(input, path, LookBesideFile);
        if (!beside.empty()) {
            return Fail(error, beside);
        }
        const std::vector<const char*> allowed = AllowedDriverList();
        ClearGdalError();
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                          allowed.data(), nullptr, nullptr);
        if (dataset == nullptr) {
            return Fail(error, UnreadableInputProblem(input, start.data(), start.size()));
        }
        // The size a raster claims is known only once it is open, so it is weighed against the
        // file's bytes here, before any cells are read. The dataset is not in the set yet and must
        // be closed on refusal.
        const std::string claims = RasterClaimProblem(input, GDALGetRasterXSize(dataset),
                                                      GDALGetRasterYSize(dataset), bytes);
        if (!claims.empty()) {
            GDALClose(dataset);
            return Fail(error, claims);
        }
        Source source;
        source.dataset = dataset;
        source.name = input;
        set.sources.push_back(source);
        names.push_back(
            RasterSourceLine(input, GDALGetDriverShortName(GDALGetDatasetDriver(dataset))));
        return true;
    }

    bool OpenInput(const std::string& input, std::vector<std::string>& names) {
        // Comes first, so that such a name never reaches stat or GDAL. The virtual paths used
        // further down are built by this code itself.
        const std::string virtualName = VirtualFileSystemProblem(input);
        if (!virtualName.empty()) {
            return Fail(error, virtualName);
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
        // A pipe can be read only once, while the steps below read the start and then the whole.
        // From here on path names the copy in memory.
        if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            if (!ReadPipe(input, path)) {
                return false;
            }
        } else if (!S_ISREG(info.st_mode)) {
            return Fail(error, input + ": is a device, not a file");
        }
        std::string start;
        long long bytes = 0;
        if (!ReadStart(path, InputStartBytes, start, bytes, error)) {
            return false;
        }
        std::vector<DemTile> tiles;
        std::vector<std::string> tileNames;
        // The kind is told from the first bytes and the size, not from the file's name.
        switch (KindOfInput(start.data(), start.size(), bytes)) {
        case InputKind::ZipArchive:
            // One input may give many tiles and several sources, but adds a single line to names.
            if (!ReadZipTiles(GdalZipReader(), "/vsizip/{" + path + "}", input, budget, tiles,
                              tileNames, error)) {
                return false;
            }
            names.push_back(ZipSourceLine(input, static_cast<long>(tiles.size())));
            return AddTiles(set, tiles, tileNames, error);
        case InputKind::DemXml: {
            std::string text, why;
            if (!ReadWholeFile(path, MaxDemXmlBytes, text, why)) {
                return Fail(error, input + ": cannot be read: " + why);
            }
            const DemXmlResult result = ReadDemXmlInput(input, text, budget, tiles, error);
            // The reader has been given error for its reason, so nothing is added to it here.
            if (result == DemXmlResult::Corrupt || result == DemXmlResult::TooLarge) {
                return false;
            }
            if (result == DemXmlResult::Read) {
                names.push_back(DemXmlSourceLine(input));
                // All tiles of one XML document bear the input's name, which keeps tileNames
                // parallel to tiles as AddTiles needs.
                tileNames.assign(tiles.size(), input);
                return AddTiles(set, tiles, tileNames, error);
            }
            // Other XML documents are GDAL's to open, of the allowed formats.
            break;
        }
        case InputKind::Raster:
            break;
        }
        return OpenRaster(input, path, start, bytes, names);
    }
};

} // namespace

// Must run before OpenSources, as GDAL finds only registered drivers, both for opening and for the
// MEM datasets.
void StartGdal(void (*note)(const std::string& text)) {
    GDALAllRegister();
    CatchGdalErrors(note);
}

// Call it after CloseSources: nothing of GDAL's may be used once it has been torn down.
void StopGdal() {
    GDALDestroy();
}

// The caller owns the set and gives it back with CloseSources. On failure it is closed here, with
// everything opened so far.
GdalSources* OpenSources(const std::vector<std::string>& inputs, std::vector<std::string>& names,
                         std::string& error) {
    GdalSources* set = new GdalSources;
    Opener opener{*set, error, DemXmlBudget{}};
    for (const std::string& input : inputs) {
        const size_t before = set->sources.size();
        if (!opener.OpenInput(input, names)) {
            CloseSources(set);
            return nullptr;
        }
        // One input can add several sources, so all those from before onwards are made ready. A
        // source that cannot be used thus ends the run before the next input is opened.
        for (size_t i = before; i < set->sources.size(); ++i) {
            if (!PrepareSource(set->sources[i], error)) {
                CloseSources(set);
                return nullptr;
            }
        }
    }
    return set;
}

// Closes from the outside in: views, the datasets they read, the tiles and parts under those, and
// then the files in memory that datasets may still have been reading. Null is accepted, and so is
// a set that was only partly filled.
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
    // Each after the datasets made over it.
    for (auto tile = set->tiles.rbegin(); tile != set->tiles.rend(); ++tile) {
        GDALClose(*tile);
    }
    for (const std::string& path : set->memoryFiles) {
        VSIUnlink(path.c_str());
    }
    // Set only by SourcesExtent, so it is still null if opening failed.
    if (set->geographic != nullptr) {
        OSRDestroySpatialReference(set->geographic);
    }
    delete set;
}
