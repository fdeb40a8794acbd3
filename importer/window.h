// Where the mesh map lies: the data's extent in geographic coordinates and the
// window chosen in it.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include "importer/command_line.h"
#include "importer/mesh_map_writer.h"

// Metres per degree of latitude, as the viewer counts them (40,000 km per turn).
inline constexpr double MetresPerDegree = 3600.0 * 30.864197530864196;

struct DataExtent {
    GeoWindow box;        // the bounding box of the data in geographic coordinates
    double cellLon = 0.0; // the data's cell size there, degrees
    double cellLat = 0.0;
};

// The geographic coordinate system the data is brought into: the source's own
// when it is geographic, else the one its projection is based on (so no datum
// shift is made). nullptr after a "demconv:" message; the caller destroys it.
OGRSpatialReferenceH GeographicCrsOf(GDALDatasetH dataset);

// The extent of the dataset in the geographic system. False after a message.
bool ExtentIn(GDALDatasetH dataset, OGRSpatialReferenceH geographic, DataExtent& extent);

// Ground metres per degree of longitude at a latitude.
double MetresPerDegreeLon(double latitude);

// The window of the settings: --bounds as given (ground ratio 0.5..2); else a
// square on the ground of --size km (or the largest that fits in the extent)
// around --center (or the extent's centre). The ground ratio is taken at the
// window's middle latitude. False after a message (window outside the data,
// past a pole, ratio out of range).
bool ChooseWindow(const ImportSettings& settings, const DataExtent& extent, GeoWindow& window);
