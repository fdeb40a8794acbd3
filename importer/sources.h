// demconv's inputs as GDAL datasets: rasters GDAL opens, FG-GML DEM XML files
// and ZIP archives of them (read in memory), and the mosaic of them all.
#pragma once

#include <string>
#include <vector>

#include <gdal.h>

struct SourceSet {
    std::vector<GDALDatasetH> datasets; // in input order, each owned
    std::vector<std::string> names;     // one line each for the summary
    std::vector<GDALDatasetH> helpers;  // warped views and the mosaic, owned, closed first
    std::vector<GDALDatasetH> beneath;  // files opened under a view in datasets, closed last
};

// Opens every input. On failure prints one "demconv:" message and returns false.
bool OpenSources(const std::vector<std::string>& inputs, SourceSet& set);

// One surface of all datasets, of their first bands: the dataset itself when
// there is one of one band; else a VRT built in memory, later inputs drawn over
// earlier ones, inputs in another coordinate system (or rotated) warped into
// the first one's with the given resampling. nullptr after a "demconv:" message.
GDALDatasetH MosaicOf(SourceSet& set, const std::string& resampling);

void CloseSources(SourceSet& set);
