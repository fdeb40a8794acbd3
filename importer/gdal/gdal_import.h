// The one way demconv reaches GDAL, the only reader of rasters and the only
// warper: its inputs opened (rasters of the allowed formats, FG-GML DEM XML
// files and ZIP archives of them), their extent, and their heights warped
// onto the window. This header names no GDAL type; only importer/gdal/
// includes GDAL's headers.
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"
#include "importer/core/input_rules.h"

// Registers GDAL's drivers and catches its messages: failures are kept for the
// error texts below, warnings go to the note function, one line each.
void StartGdal(void (*note)(const std::string& text));
void StopGdal();

struct GdalSources;

// Opens every input; names gets one line each for the summary ("dem.tif
// (GTiff)"). nullptr with the reason in error.
GdalSources* OpenSources(const std::vector<std::string>& inputs, std::vector<std::string>& names,
                         std::string& error);

// The data's extent in the geographic coordinate system of the first input
// (its own, or the one its projection is based on). False with the reason.
bool SourcesExtent(GdalSources* sources, DataExtent& extent, std::string& error);

// The heights of the window, cells x cells metres (row 0 the northern one,
// NaN no data): every input warped straight from its own grid and coordinate
// system onto the window with the resampling, in turn, a later one over an
// earlier one where it has data, as gdalwarp warps a list of sources.
// progress shows GDAL's progress on standard error. False with the reason.
bool WarpSources(GdalSources* sources, const GeoWindow& window, int cells,
                 const std::string& resampling, bool progress, std::vector<double>& heights,
                 std::string& error);

void CloseSources(GdalSources* sources);
