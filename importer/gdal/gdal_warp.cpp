// Each input made ready for the warp (band 1, in metres, in its horizontal
// coordinate system), the extent of them all, and the warp onto the window.
#include <cmath>
#include <limits>

#include <cpl_conv.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdal_vrt.h>

#include "importer/core/cell_grid.h"
#include "importer/core/heights.h"
#include "importer/gdal/gdal_errors.h"
#include "importer/gdal/source_set.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// Whether a raster without a coordinate system lies where degrees would put it.
bool PlacedInDegrees(GDALDatasetH dataset) {
    double t[6];
    if (GDALGetGeoTransform(dataset, t) != CE_None || t[2] != 0.0 || t[4] != 0.0) {
        return false;
    }
    const double x2 = t[0] + t[1] * GDALGetRasterXSize(dataset);
    const double y2 = t[3] + t[5] * GDALGetRasterYSize(dataset);
    return std::fmin(t[0], x2) >= -180.0 && std::fmax(t[0], x2) <= 360.0 &&
           std::fmin(t[3], y2) >= -90.0 && std::fmax(t[3], y2) <= 90.0;
}

std::string WktOf(OGRSpatialReferenceH crs) {
    char* wkt = nullptr;
    OSRExportToWkt(crs, &wkt);
    const std::string text = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    return text;
}

// The coordinate system the source is warped from: its own, or the horizontal
// part of a compound (or 3-D) one, or WGS 84 for a raster placed by degrees
// without one. replaced tells whether it differs from the file's; metres is
// the vertical system's unit, 0 when it has none.
OGRSpatialReferenceH HorizontalCrs(const Source& source, bool& replaced, double& metres,
                                   std::string& error) {
    replaced = false;
    metres = 0.0;
    OGRSpatialReferenceH own = GDALGetSpatialRef(source.dataset);
    OGRSpatialReferenceH crs = nullptr;
    if (own == nullptr) {
        if (!PlacedInDegrees(source.dataset)) {
            Fail(error, source.name + ": has no coordinate system; give it one (gdal_translate "
                                      "-a_srs) or its .prj file");
            return nullptr;
        }
        GdalNote("note: " + source.name +
                 " has no coordinate system; its coordinates look like degrees, so they are "
                 "taken as WGS 84 latitude and longitude");
        crs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(crs, 4326);
        replaced = true;
    } else {
        crs = OSRClone(own);
        if (OSRIsCompound(own)) {
            char* unit = nullptr;
            metres = OSRGetTargetLinearUnits(own, "VERT_CS", &unit);
            OSRStripVertical(crs);
            replaced = true;
        } else if (OSRGetAxesCount(own) == 3) {
            OSRDemoteTo2D(crs, nullptr);
            replaced = true;
        }
    }
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    return crs;
}

} // namespace

bool PrepareSource(Source& source, std::string& error) {
    GDALDatasetH dataset = source.dataset;
    if (GDALGetRasterCount(dataset) < 1) {
        return Fail(error, source.name + ": holds no raster band");
    }
    double transform[6];
    if (GDALGetGeoTransform(dataset, transform) != CE_None) {
        return Fail(error, source.name + ": has no georeferencing; give it a world file or "
                                         "place it with gdal_translate -a_ullr");
    }
    bool replaced = false;
    double verticalMetres = 0.0;
    OGRSpatialReferenceH crs = HorizontalCrs(source, replaced, verticalMetres, error);
    if (crs == nullptr) {
        return false;
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    HeightUnits units;
    int has = FALSE;
    units.scale = GDALGetRasterScale(band, &has);
    units.scale = has ? units.scale : 1.0;
    units.offset = GDALGetRasterOffset(band, &has);
    units.offset = has ? units.offset : 0.0;
    const std::string unit = GDALGetRasterUnitType(band);
    if (unit.empty() && verticalMetres > 0.0) {
        units.metres = verticalMetres;
    } else if (!MetresPerUnit(unit, units.metres)) {
        GdalNote("note: " + source.name + ": the heights' unit \"" + unit +
                 "\" is none demconv knows (metre, foot, US survey foot): taken as metres");
    }
    const bool sameValues = units.scale == 1.0 && units.offset == 0.0 && units.metres == 1.0;
    if (!replaced && sameValues && GDALGetRasterCount(dataset) == 1) {
        OSRDestroySpatialReference(crs);
        return true;
    }
    // A VRT in memory: it has no name, so it is never written anywhere.
    const int columns = GDALGetRasterXSize(dataset);
    const int rows = GDALGetRasterYSize(dataset);
    ClearGdalError();
    VRTDatasetH view = VRTCreate(columns, rows);
    GDALSetGeoTransform(view, transform);
    GDALSetSpatialRef(view, crs);
    OSRDestroySpatialReference(crs);
    VRTAddBand(view, GDT_Float64, nullptr);
    GDALRasterBandH metres = GDALGetRasterBand(view, 1);
    GDALSetRasterNoDataValue(metres, NaN);
    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    const CPLErr added =
        VRTAddComplexSource(static_cast<VRTSourcedRasterBandH>(metres), band, 0, 0, columns, rows,
                            0, 0, columns, rows, units.offset * units.metres,
                            units.scale * units.metres, hasNoData ? noData : VRT_NODATA_UNSET);
    source.view = view;
    if (added != CE_None) {
        return Fail(error, source.name + ": cannot be read in metres: " + LastGdalError());
    }
    return true;
}

bool SourcesExtent(GdalSources* set, DataExtent& extent, std::string& error) {
    const Source& first = set->sources.front();
    OGRSpatialReferenceH own = GDALGetSpatialRef(first.WarpInput());
    set->geographic = OSRIsGeographic(own) ? OSRClone(own) : OSRCloneGeogCS(own);
    if (set->geographic == nullptr) {
        return Fail(error, first.name + ": its coordinate system has no latitude and longitude");
    }
    OSRSetAxisMappingStrategy(set->geographic, OAMS_TRADITIONAL_GIS_ORDER);
    const std::string target = "DST_SRS=" + WktOf(set->geographic);
    std::vector<DataExtent> extents;
    for (const Source& source : set->sources) {
        const char* options[] = {target.c_str(), nullptr};
        ClearGdalError();
        void* transformer = GDALCreateGenImgProjTransformer2(source.WarpInput(), nullptr,
                                                             const_cast<char**>(options));
        double transform[6];
        double box[4]; // west, south, east, north
        int columns = 0, rows = 0;
        const bool suggested =
            transformer != nullptr &&
            GDALSuggestedWarpOutput2(source.WarpInput(), GDALGenImgProjTransform, transformer,
                                     transform, &columns, &rows, box, 0) == CE_None;
        if (transformer != nullptr) {
            GDALDestroyGenImgProjTransformer(transformer);
        }
        if (!suggested) {
            return Fail(error, source.name + ": cannot be brought into latitude and longitude (" +
                                   LastGdalError() +
                                   "); give it a coordinate system PROJ knows (gdal_translate "
                                   "-a_srs)");
        }
        DataExtent one;
        one.box = GeoWindow{box[1], box[0], box[3], box[2]};
        one.cellLon = transform[1];
        one.cellLat = -transform[5];
        extents.push_back(one);
    }
    extent = UnionOfExtents(extents);
    return true;
}

bool WarpSources(GdalSources* set, const GeoWindow& window, int cells,
                 const std::string& resampling, bool progress, std::vector<double>& heights,
                 std::string& error) {
    ClearGdalError();
    GDALDatasetH grid =
        GDALCreate(GDALGetDriverByName("MEM"), "", cells, cells, 1, GDT_Float64, nullptr);
    if (grid == nullptr) {
        return Fail(error, "cannot make the grid: " + LastGdalError());
    }
    double transform[6];
    GridTransform(window, cells, transform);
    GDALSetGeoTransform(grid, transform);
    GDALSetSpatialRef(grid, set->geographic);
    GDALRasterBandH band = GDALGetRasterBand(grid, 1);
    GDALSetRasterNoDataValue(band, NaN);
    // No data from the start: the warper leaves alone the blocks no source
    // reaches, and each source is drawn over what the earlier ones left (as
    // gdalwarp's -wo INIT_DEST=NO_DATA does for its first source only).
    GDALFillRaster(band, NaN, 0.0);

    const char* arguments[] = {"-r", resampling.c_str(), nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
    if (progress) {
        GDALWarpAppOptionsSetProgress(options, ErrorStreamProgress, nullptr);
    }
    std::vector<GDALDatasetH> inputs;
    for (const Source& source : set->sources) {
        inputs.push_back(source.WarpInput());
    }
    ClearGdalError();
    const GDALDatasetH warped =
        GDALWarp(nullptr, grid, static_cast<int>(inputs.size()), inputs.data(), options, nullptr);
    GDALWarpAppOptionsFree(options);
    bool ok = warped != nullptr;
    if (!ok) {
        Fail(error, "the warp failed: " + LastGdalError());
    } else {
        heights.assign(static_cast<size_t>(cells) * cells, NaN);
        ok = GDALRasterIO(band, GF_Read, 0, 0, cells, cells, heights.data(), cells, cells,
                          GDT_Float64, 0, 0) == CE_None;
        if (!ok) {
            Fail(error, "cannot read the grid back: " + LastGdalError());
        }
    }
    GDALClose(grid);
    return ok;
}
