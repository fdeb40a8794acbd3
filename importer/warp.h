// The heights of the window: the mosaic warped into a grid of cells x cells in
// geographic latitude and longitude, with the chosen resampling.
#pragma once

#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "importer/mesh_map_writer.h"

// Fills heights (cells x cells metres, row 0 the northern one, NaN no data).
// progress shows GDAL's progress on standard error. False after a message.
bool WarpWindow(GDALDatasetH mosaic, OGRSpatialReferenceH geographic, const GeoWindow& window,
                int cells, const std::string& resampling, bool progress,
                std::vector<double>& heights);
