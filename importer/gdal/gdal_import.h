// The one way demconv reaches GDAL, the only reader of rasters and the only
// warper: its inputs opened (rasters of the allowed formats, FG-GML DEM XML
// files and ZIP archives of them), their extent, and their heights warped
// onto the window. This header names no GDAL type; only importer/gdal/
// includes GDAL's headers.
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"

// Registers GDAL's drivers and catches its messages: failures are kept for the
// error texts below, warnings go to the note function, one line each.
void StartGdal(void (*note)(const std::string& text));
void StopGdal();

// What no real input reaches: the pixels a raster may claim (more only for a
// file of at least a byte for every RasterPixelsPerByte of the rest), the
// nesting of ZIP archives and their members in all, and the bytes of one DEM
// XML file or of an input read from a pipe.
inline constexpr long long MaxRasterPixels = 1LL << 26;
inline constexpr long long RasterPixelsPerByte = 64;
inline constexpr int MaxZipDepth = 4;
inline constexpr long MaxZipMembers = 100000;
inline constexpr long long MaxDemXmlBytes = 256LL << 20;
inline constexpr long long MaxPipedBytes = 1LL << 30;

// The raster formats demconv opens: those whose files read only themselves
// and the files of their own name beside them. Their GDAL names.
const std::vector<std::string>& AllowedRasterDrivers();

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
