/*
 * Warps the mosaic onto an in-memory square grid laid over the window, then copies that grid into
 * heights. The grid needs its transform, coordinate system and no-data value before the warp,
 * which takes its target from them.
 */
#include "importer/warp.h"

#include <cmath>
#include <limits>

#include <gdal_utils.h>

#include "importer/messages.h"

bool WarpWindow(GDALDatasetH mosaic, OGRSpatialReferenceH geographic, const GeoWindow& window,
                int cells, const std::string& resampling, bool progress,
                std::vector<double>& heights) {
    GDALDatasetH grid =
        GDALCreate(GDALGetDriverByName("MEM"), "", cells, cells, 1, GDT_Float64, nullptr);
    if (grid == nullptr) {
        Say("cannot make the grid: %s", LastGdalError().c_str());
        return false;
    }
    // North-up transform from the north-west corner: a window 0.32 degrees wide with 320 cells
    // gets a step of 0.001. The row step is negative, so rows run southwards.
    double transform[6] = {window.west, (window.east - window.west) / cells,   0.0, window.north,
                           0.0,         -(window.north - window.south) / cells};
    GDALSetGeoTransform(grid, transform);
    GDALSetSpatialRef(grid, geographic);
    GDALRasterBandH band = GDALGetRasterBand(grid, 1);
    const double noData = std::numeric_limits<double>::quiet_NaN();
    GDALSetRasterNoDataValue(band, noData);

    // A new MEM band holds zeros; INIT_DEST fills it with NaN first, so cells no source reaches
    // don't pass for height 0.
    const char* arguments[] = {"-r", resampling.c_str(), "-wo", "INIT_DEST=NO_DATA", nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
    if (progress) {
        GDALWarpAppOptionsSetProgress(options, ErrorStreamProgress, nullptr);
    }
    ClearGdalError();
    GDALDatasetH source = mosaic;
    // Given an open destination, GDALWarp returns that same handle, so only grid is closed.
    const GDALDatasetH warped = GDALWarp(nullptr, grid, 1, &source, options, nullptr);
    GDALWarpAppOptionsFree(options);
    bool ok = warped != nullptr;
    if (!ok) {
        Say("the warp failed: %s", LastGdalError().c_str());
    } else {
        heights.assign(static_cast<size_t>(cells) * cells, noData);
        ok = GDALRasterIO(band, GF_Read, 0, 0, cells, cells, heights.data(), cells, cells,
                          GDT_Float64, 0, 0) == CE_None;
        if (!ok) {
            Say("cannot read the grid back: %s", LastGdalError().c_str());
        }
    }
    GDALClose(grid);
    return ok;
}
