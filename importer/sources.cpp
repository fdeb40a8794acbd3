/*
 * Opens the inputs as GDAL datasets and joins them into one raster for the warp. OpenSources sorts
 * each input by its first bytes into ZIP archive, DEM XML or GDAL raster, and adds datasets and
 * display names to the SourceSet. MosaicOf then brings them into the first dataset's coordinate
 * system and lays a VRT over them. The set owns what is opened or made, including the dataset
 * MosaicOf returns, so CloseSources comes last, after a failure too, and closes in order of
 * dependence.
 */
#include "importer/sources.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include "importer/dem_xml.h"
#include "importer/messages.h"

namespace {

// Only the text is lowered, so ending must be given in lower case: DEM.XML matches ".xml".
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

// The whole file, NUL-terminated, through GDAL's virtual file system.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    GByte* data = nullptr;
    vsi_l_offset size = 0;
    // GDAL opens the path itself, with -1 for no size limit, and allocates the buffer; it is
    // copied into bytes and must be released with VSIFree.
    if (!VSIIngestFile(nullptr, path.c_str(), &data, &size, -1)) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    VSIFree(data);
    return true;
}

// An in-memory dataset of one DEM tile, in the tile's geographic coordinates.
GDALDatasetH TileDataset(const DemTile& tile, const std::string& name) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    GDALDatasetH dataset = GDALCreate(memory, "", tile.columns, tile.rows, 1, GDT_Float64, nullptr);
    if (dataset == nullptr) {
        return nullptr;
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALSetRasterNoDataValue(band, DemXmlNoData);
    // Origin at the north-west corner, with a negative row step because row 0 is the northern one.
    // A tile from 135 to 136 degrees east with 100 columns gets a step of 0.01.
    double transform[6] = {tile.west, (tile.east - tile.west) / tile.columns, 0.0, tile.north,
                           0.0,       -(tile.north - tile.south) / tile.rows};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    // Puts longitude in x and latitude in y, as the transform above has them; the authority's
    // order for a geographic system may be latitude first.
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetFromUserInput(crs, tile.crs.c_str());
    GDALSetSpatialRef(dataset, crs);
    // The dataset keeps its own copy of the coordinate system, so this one can go.
    OSRDestroySpatialReference(crs);
    // GDALRasterIO takes one non-const buffer type for both directions; with GF_Write it only
    // reads the heights, which must number columns x rows.
    const CPLErr written = GDALRasterIO(band, GF_Write, 0, 0, tile.columns, tile.rows,
                                        const_cast<double*>(tile.heights.data()), tile.columns,
                                        tile.rows, GDT_Float64, 0, 0);
    if (written != CE_None) {
        GDALClose(dataset);
        return nullptr;
    }
    // The description carries the input's name, which IsPlaced and MosaicOf print in their
    // messages.
    GDALSetDescription(dataset, name.c_str());
    return dataset;
}

// Adds the tiles of one DEM XML document. NotDem documents add nothing.
bool AddDemXml(const std::string& name, const std::string& text, SourceSet& set,
               DemXmlResult& result) {
    std::vector<DemTile> tiles;
    std::string error;
    // The result goes back to the caller, since NotDem is no failure: OpenInput then tries GDAL,
    // while AddZipMembers passes on to the next member.
    result = ReadDemXml(text.c_str(), tiles, error);
    if (result == DemXmlResult::Corrupt) {
        Say("%s: corrupt DEM XML: %s", name.c_str(), error.c_str());
        return false;
    }
    for (const DemTile& tile : tiles) {
        GDALDatasetH dataset = TileDataset(tile, name);
        if (dataset == nullptr) {
            Say("%s: cannot hold the DEM in memory: %s", name.c_str(), LastGdalError().c_str());
            return false;
        }
        // From here the set owns the dataset, so tiles added before a later one fails are still
        // closed by CloseSources.
        set.datasets.push_back(dataset);
    }
    return true;
}

// The DEM XML files of a ZIP archive, and of ZIP archives inside it.
bool AddZipMembers(const std::string& archive, const std::string& shown, SourceSet& set,
                   int& tiles) {
    // A null list, as from an archive that cannot be listed, adds no tiles and returns true;
    // OpenInput reports the count of zero.
    char** members = VSIReadDirRecursive(archive.c_str());
    bool ok = true;
    for (int i = 0; ok && members != nullptr && members[i] != nullptr; ++i) {
        const std::string member = members[i];
        const std::string path = archive + "/" + member;
        if (EndsWith(member, ".zip")) {
            // The braces mark where the inner archive's path ends: b.zip inside a.zip becomes
            // /vsizip/{/vsizip/a.zip/b.zip}. The shown name stays a.zip/b.zip.
            ok = AddZipMembers("/vsizip/{" + path + "}", shown + "/" + member, set, tiles);
            continue;
        }
        if (!EndsWith(member, ".xml")) {
            continue;
        }
        std::string text;
        if (!ReadWholeFile(path, text)) {
            Say("%s/%s: cannot be read from the ZIP archive", shown.c_str(), member.c_str());
            ok = false;
            break;
        }
        const size_t before = set.datasets.size();
        DemXmlResult result = DemXmlResult::NotDem;
        ok = AddDemXml(shown + "/" + member, text, set, result);
        // Counted from the growth of the set, as one document may hold several tiles, or none if
        // it is not a DEM.
        tiles += static_cast<int>(set.datasets.size() - before);
    }
    CSLDestroy(members);
    return ok;
}

// Whether a raster without a coordinate system lies where degrees would put it.
bool PlacedInDegrees(GDALDatasetH dataset) {
    double t[6];
    if (GDALGetGeoTransform(dataset, t) != CE_None || t[2] != 0.0 || t[4] != 0.0) {
        return false;
    }
    // The far corner, from origin, step and size: an origin of 7 with 1000 columns of 0.001 ends
    // at 8. The row step is usually negative, so the test below takes the smaller and larger of
    // each pair. Longitudes may run to 360 for grids counted eastward from 0.
    const double x2 = t[0] + t[1] * GDALGetRasterXSize(dataset);
    const double y2 = t[3] + t[5] * GDALGetRasterYSize(dataset);
    return std::fmin(t[0], x2) >= -180.0 && std::fmax(t[0], x2) <= 360.0 &&
           std::fmin(t[3], y2) >= -90.0 && std::fmax(t[3], y2) <= 90.0;
}

// A raster placed by degrees without a coordinate system (an ESRI ASCII grid
// without its .prj, say) is taken as WGS 84 latitude and longitude, with a
// note. A VRT in memory carries the assumption; the file is left as it is.
GDALDatasetH AssumeWgs84(GDALDatasetH dataset, const std::string& path, SourceSet& set) {
    const char* arguments[] = {"-of", "VRT", "-a_srs", "EPSG:4326", nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH view = GDALTranslate("", dataset, options, nullptr);
    GDALTranslateOptionsFree(options);
    if (view == nullptr) {
        // Without the view the raster keeps its missing coordinate system, and IsPlaced turns it
        // down later with a message.
        return dataset;
    }
    Say("note: %s has no coordinate system; its coordinates look like degrees, so they are "
        "taken as WGS 84 latitude and longitude",
        path.c_str());
    GDALSetDescription(view, path.c_str());
    // The view reads its cells from this dataset, which must therefore stay open until the view is
    // closed.
    set.beneath.push_back(dataset);
    return view;
}

bool OpenInput(const std::string& path, SourceSet& set) {
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    if (file == nullptr) {
        Say("%s: cannot be opened: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    char start[512];
    const size_t count = VSIFReadL(start, 1, sizeof start, file);
    VSIFCloseL(file);
    // The content decides, not the file name. PK 3 4 starts an archive with members; PK 5 6 starts
    // an empty one, which ends in the message about no DEM XML file.
    if (count >= 4 && std::memcmp(start, "PK", 2) == 0 &&
        ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6))) {
        int tiles = 0;
        if (!AddZipMembers("/vsizip/" + path, path, set, tiles)) {
            return false;
        }
        if (tiles == 0) {
            Say("%s: the ZIP archive holds no DEM XML file", path.c_str());
            return false;
        }
        // One name per input, although an archive may have added many datasets, so names and
        // datasets do not share indices.
        set.names.push_back(path + " (ZIP archive, " + std::to_string(tiles) + " DEM XML tile" +
                            (tiles == 1 ? ")" : "s)"));
        return true;
    }
    if (LooksLikeXml(start, count)) {
        std::string text;
        DemXmlResult result = DemXmlResult::NotDem;
        if (!ReadWholeFile(path, text)) {
            Say("%s: cannot be read", path.c_str());
            return false;
        }
        if (!AddDemXml(path, text, set, result)) {
            return false;
        }
        if (result == DemXmlResult::Read) {
            set.names.push_back(path + " (FG-GML DEM XML)");
            return true;
        }
        // Other XML documents (a VRT, say) are GDAL's to open.
    }
    ClearGdalError();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        Say("%s: neither a raster GDAL can read nor a DEM XML file", path.c_str());
        return false;
    }
    if (GDALGetRasterCount(dataset) < 1) {
        Say("%s: holds no raster band", path.c_str());
        // Not yet in the set, so it has to be closed here.
        GDALClose(dataset);
        return false;
    }
    // Read before AssumeWgs84 may swap in its view, whose driver would be VRT rather than the
    // file's own.
    const std::string driver = GDALGetDriverShortName(GDALGetDatasetDriver(dataset));
    if (GDALGetSpatialRef(dataset) == nullptr && PlacedInDegrees(dataset)) {
        dataset = AssumeWgs84(dataset, path, set);
    }
    set.datasets.push_back(dataset);
    set.names.push_back(path + " (" + driver + ")");
    return true;
}

// A dataset the mosaic can place: north-up georeferencing and a coordinate system.
bool IsPlaced(GDALDatasetH dataset, bool& rotated) {
    double transform[6];
    const char* name = GDALGetDescription(dataset);
    if (GDALGetGeoTransform(dataset, transform) != CE_None) {
        Say("%s: has no georeferencing", name);
        return false;
    }
    if (GDALGetSpatialRef(dataset) == nullptr) {
        Say("%s: has no coordinate system", name);
        return false;
    }
    // Nonzero cross terms mean that rows or columns do not run along the axes. That is no failure:
    // MosaicOf warps such a dataset to north-up.
    rotated = transform[2] != 0.0 || transform[4] != 0.0;
    return true;
}

} // namespace

bool OpenSources(const std::vector<std::string>& inputs, SourceSet& set) {
    for (const std::string& input : inputs) {
        if (!OpenInput(input, set)) {
            return false;
        }
    }
    return true;
}

GDALDatasetH MosaicOf(SourceSet& set, const std::string& resampling) {
    // Any name other than the three tested here means averaging.
    const GDALResampleAlg method = resampling == "nearest"    ? GRA_NearestNeighbour
                                   : resampling == "bilinear" ? GRA_Bilinear
                                   : resampling == "cubic"    ? GRA_Cubic
                                                              : GRA_Average;
    std::vector<GDALDatasetH> parts;
    OGRSpatialReferenceH first = nullptr;
    for (GDALDatasetH dataset : set.datasets) {
        bool rotated = false;
        if (!IsPlaced(dataset, rotated)) {
            return nullptr;
        }
        // A lone input of one band is warped as it is; a VRT takes band 1 of the others.
        if (set.datasets.size() == 1 && GDALGetRasterCount(dataset) == 1) {
            // The caller gets a dataset the set already owns, so it must not close the result. A
            // rotated lone input also passes through here unchanged.
            return dataset;
        }
        OGRSpatialReferenceH crs = GDALGetSpatialRef(dataset);
        if (first == nullptr) {
            // Borrowed from the first dataset and valid while that stays open. It is the common
            // system even if this dataset is rotated and gets warped itself.
            first = crs;
        }
        if (!rotated && OSRIsSame(crs, first)) {
            parts.push_back(dataset);
            continue;
        }
        char* wkt = nullptr;
        OSRExportToWkt(first, &wkt);
        // The null source system makes GDAL use the dataset's own. The warp is computed when cells
        // are read, and 0.125 is the position error in pixels allowed for faster approximate
        // transforms.
        GDALDatasetH warped =
            GDALAutoCreateWarpedVRT(dataset, nullptr, wkt, method, 0.125, nullptr);
        CPLFree(wkt);
        if (warped == nullptr) {
            Say("%s: cannot be brought into the first input's coordinate system: %s",
                GDALGetDescription(dataset), LastGdalError().c_str());
            return nullptr;
        }
        // Recorded before the mosaic that reads from it; CloseSources relies on this order.
        set.helpers.push_back(warped);
        parts.push_back(warped);
    }
    // Gaps between the inputs, and each input's own no-data cells, are no data.
    const char* arguments[] = {"-resolution", "highest", "-b",   "1",
                               "-vrtnodata",  "-32768",  nullptr};
    GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(const_cast<char**>(arguments), nullptr);
    ClearGdalError();
    // The empty name keeps the VRT in memory. It takes the finest cell size among the parts, and
    // where parts overlap, a later input's data covers an earlier one's.
    GDALDatasetH mosaic =
        GDALBuildVRT("", static_cast<int>(parts.size()), parts.data(), nullptr, options, nullptr);
    GDALBuildVRTOptionsFree(options);
    if (mosaic == nullptr) {
        Say("the inputs cannot be mosaicked: %s", LastGdalError().c_str());
        return nullptr;
    }
    set.helpers.push_back(mosaic);
    return mosaic;
}

void CloseSources(SourceSet& set) {
    // Newest first: the mosaic goes before the warped views it reads, and those before the
    // datasets under them. The rasters beneath the WGS 84 views come last.
    for (auto it = set.helpers.rbegin(); it != set.helpers.rend(); ++it) {
        GDALClose(*it);
    }
    for (GDALDatasetH dataset : set.datasets) {
        GDALClose(dataset);
    }
    for (GDALDatasetH dataset : set.beneath) {
        GDALClose(dataset);
    }
    // Leaves no stale handles, so a second call closes nothing.
    set = SourceSet{};
}
