// Each input made ready for the warp as the import core plans it (band 1, in
// metres, in its horizontal coordinate system), the extent of them all, and
// the warp onto the window.
#include <algorithm>
#include <cmath>
#include <limits>

#include <cpl_conv.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdal_vrt.h>

#include "importer/core/cell_grid.h"
#include "importer/core/heights.h"
#include "importer/core/source_rules.h"
#include "importer/gdal/gdal_errors.h"
#include "importer/gdal/source_set.h"

namespace {

// Marks no data in the views, in the warped grid and in the heights handed back. It equals
// nothing, itself included, so test for it with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// GDAL allocates the text and the caller frees it. A coordinate system that cannot be written
// gives an empty string.
std::string WktOf(OGRSpatialReferenceH crs) {
    char* wkt = nullptr;
    OSRExportToWkt(crs, &wkt);
    const std::string text = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    return text;
}

// What the core's plan needs to know of a source.
RasterFacts FactsOf(GDALDatasetH dataset) {
    RasterFacts facts;
    facts.columns = GDALGetRasterXSize(dataset);
    facts.rows = GDALGetRasterYSize(dataset);
    facts.bands = GDALGetRasterCount(dataset);
    facts.hasTransform = GDALGetGeoTransform(dataset, facts.transform) == CE_None;
    // Borrowed from the dataset, so it is not destroyed here.
    OGRSpatialReferenceH own = GDALGetSpatialRef(dataset);
    facts.hasCrs = own != nullptr;
    if (own != nullptr) {
        facts.compound = OSRIsCompound(own) != 0;
        facts.axes = OSRGetAxesCount(own);
        if (facts.compound) {
            char* unit = nullptr;
            // Gives the metres in one unit of the height axis, so 0.3048 for international feet.
            // The unit's name is asked for by the call but not used.
            facts.verticalMetres = OSRGetTargetLinearUnits(own, "VERT_CS", &unit);
        }
    }
    if (facts.bands >= 1) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        int has = FALSE;
        // GDAL returns a default when the band sets no scale or offset; has tells the two cases
        // apart and is written anew by each call.
        facts.scale = GDALGetRasterScale(band, &has);
        facts.hasScale = has != 0;
        facts.offset = GDALGetRasterOffset(band, &has);
        facts.hasOffset = has != 0;
        facts.unit = GDALGetRasterUnitType(band);
    }
    return facts;
}

// The coordinate system the plan warps the source from.
OGRSpatialReferenceH PlannedCrs(GDALDatasetH dataset, CrsChoice choice) {
    // The caller destroys the result. Choices other than Wgs84 start from a copy of the dataset's
    // own system, so they need a dataset that has one; the copy leaves the dataset's unchanged.
    OGRSpatialReferenceH crs = nullptr;
    if (choice == CrsChoice::Wgs84) {
        crs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(crs, 4326);
    } else {
        crs = OSRClone(GDALGetSpatialRef(dataset));
        if (choice == CrsChoice::Horizontal) {
            OSRStripVertical(crs);
        } else if (choice == CrsChoice::TwoD) {
            OSRDemoteTo2D(crs, nullptr);
        }
    }
    // EPSG:4326 is defined with latitude first, while raster transforms have longitude as x.
    // Without this the two would be swapped.
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    return crs;
}

} // namespace

// Runs once for each source, right after its input is opened. If the plan asks for no view,
// source.view is left as it was and the dataset serves as it is.
bool PrepareSource(Source& source, std::string& error) {
    GDALDatasetH dataset = source.dataset;
    const RasterFacts facts = FactsOf(dataset);
    SourcePlan plan;
    if (!PlanSource(source.name, facts, plan, error)) {
        return false;
    }
    for (const std::string& note : plan.notes) {
        GdalNote(note);
    }
    if (!plan.view) {
        return true;
    }
    // A VRT in memory: it has no name, so it is never written anywhere.
    OGRSpatialReferenceH crs = PlannedCrs(dataset, plan.crs);
    ClearGdalError();
    VRTDatasetH view = VRTCreate(facts.columns, facts.rows);
    double transform[6];
    std::copy(facts.transform, facts.transform + 6, transform);
    GDALSetGeoTransform(view, transform);
    GDALSetSpatialRef(view, crs);
    OSRDestroySpatialReference(crs);
    VRTAddBand(view, GDT_Float64, nullptr);
    GDALRasterBandH metres = GDALGetRasterBand(view, 1);
    // The view starts out as NaN throughout, and source cells equal to the source's own no-data
    // value are skipped, so they stay NaN and are not scaled.
    GDALSetRasterNoDataValue(metres, NaN);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    // Source and target rectangles are the same, so cells map one to one without resampling. Each
    // height becomes value * viewRatio + viewOffset: with a ratio of 0.3048 and an offset of 0,
    // 1000 becomes 304.8.
    const CPLErr added =
        VRTAddComplexSource(static_cast<VRTSourcedRasterBandH>(metres), band, 0, 0, facts.columns,
                            facts.rows, 0, 0, facts.columns, facts.rows, plan.viewOffset,
                            plan.viewRatio, hasNoData ? noData : VRT_NODATA_UNSET);
    // Stored before the check, so that CloseSources also closes the view when adding the source
    // failed.
    source.view = view;
    if (added != CE_None) {
        return Fail(error, MetresViewProblem(source.name, LastGdalError()));
    }
    return true;
}

// Must run before WarpSources, which takes set->geographic from here. The set must hold at least
// one source.
bool SourcesExtent(GdalSources* set, DataExtent& extent, std::string& error) {
    const Source& first = set->sources.front();
    OGRSpatialReferenceH own = GDALGetSpatialRef(first.WarpInput());
    // A projected system gives the geographic one it is based on: UTM on WGS 84 gives WGS 84
    // longitude and latitude. Either way it is a copy, owned by the set.
    set->geographic = OSRIsGeographic(own) ? OSRClone(own) : OSRCloneGeogCS(own);
    if (set->geographic == nullptr) {
        return Fail(error, NoLatLonProblem(first.name));
    }
    OSRSetAxisMappingStrategy(set->geographic, OAMS_TRADITIONAL_GIS_ORDER);
    const std::string target = "DST_SRS=" + WktOf(set->geographic);
    std::vector<DataExtent> extents;
    for (const Source& source : set->sources) {
        const char* options[] = {target.c_str(), nullptr};
        ClearGdalError();
        // No target dataset is given, only its coordinate system: GDAL then suggests a grid that
        // covers the source there, and only its edges are used. A grid that begins at 139 with
        // 1000 columns of 0.001 degrees ends at 140.
        void* transformer = GDALCreateGenImgProjTransformer2(source.WarpInput(), nullptr,
                                                             const_cast<char**>(options));
        double transform[6];
        int columns = 0, rows = 0;
        const bool suggested =
            transformer != nullptr &&
            GDALSuggestedWarpOutput(source.WarpInput(), GDALGenImgProjTransform, transformer,
                                    transform, &columns, &rows) == CE_None;
        if (transformer != nullptr) {
            GDALDestroyGenImgProjTransformer(transformer);
        }
        if (!suggested) {
            return Fail(error, UnprojectableProblem(source.name, LastGdalError()));
        }
        extents.push_back(SuggestedExtent(transform, columns, rows));
    }
    extent = UnionOfExtents(extents);
    return true;
}

bool WarpSources(GdalSources* set, const GeoWindow& window, int cells,
                 const std::string& resampling, bool progress, std::vector<double>& heights,
                 std::string& error) {
    ClearGdalError();
    // Takes 8 bytes a cell, and heights as much again: at 4096 cells a side, 128 MB each.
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
    // The order of the inputs is kept, as it decides which source lies on top where they overlap.
    std::vector<GDALDatasetH> inputs;
    for (const Source& source : set->sources) {
        inputs.push_back(source.WarpInput());
    }
    ClearGdalError();
    // Given an existing grid, GDALWarp draws into it and returns the same handle, so warped must
    // not be closed besides grid.
    const GDALDatasetH warped =
        GDALWarp(nullptr, grid, static_cast<int>(inputs.size()), inputs.data(), options, nullptr);
    GDALWarpAppOptionsFree(options);
    bool ok = warped != nullptr;
    if (!ok) {
        Fail(error, WarpProblem(LastGdalError()));
    } else {
        // The cast comes before the multiplication, as cells * cells would overflow an int from
        // 46341 on. After a failed warp heights is left untouched.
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
