// The adapter's own records: the GDAL datasets of demconv's inputs.
#pragma once

#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "importer/gdal/gdal_import.h"

struct Source {
    GDALDatasetH dataset = nullptr; // as opened, or a tile's dataset in memory
    GDALDatasetH view = nullptr;    // the warp's input in its place, or nullptr: a VRT
                                    // in memory (no name, never written) over band 1
    std::string name;               // for messages
    GDALDatasetH WarpInput() const { return view != nullptr ? view : dataset; }
};

struct GdalSources {
    std::vector<Source> sources;          // in input order
    std::vector<std::string> memoryFiles; // inputs read from pipes, in /vsimem/
    std::vector<GDALDatasetH> tiles;      // DEM XML tiles and their parts under a mosaic, closed
                                          // last, each after those made over it
    OGRSpatialReferenceH geographic = nullptr;
};

// Puts every source's warp input in place: band 1 of the dataset, in metres,
// in its horizontal coordinate system. False with the reason in error.
bool PrepareSource(Source& source, std::string& error);
