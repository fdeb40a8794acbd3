// Where the mesh map lies: the data's extent in geographic latitude and
// longitude, and the window chosen in it. Longitudes go round: an extent or a
// window may run east past 180 degrees (a west longitude plus 360), so that
// data across the date line is one piece.
#pragma once

#include <string>
#include <vector>

#include "common/mesh_map_format.h"

// Metres per degree of latitude, as the viewer counts them (40,000 km a turn).
inline constexpr double MetresPerDegree = 3600.0 * MetresPerArcSecond;

// Ground metres per degree of longitude at a latitude.
double MetresPerDegreeLon(double latitude);

// A box of degrees: the outer edges of cells. west < east; west lies in
// -180..180 for an extent, and east may pass 180.
struct GeoWindow {
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
};

struct DataExtent {
    GeoWindow box;        // the bounding box of the data
    double cellLon = 0.0; // the finest cell size there, degrees
    double cellLat = 0.0;
};

// The extent of several inputs: the smallest box that holds each, going
// round the circle of longitudes the shorter way (two tiles either side of
// 180 degrees make one box from 179 to 181).
DataExtent UnionOfExtents(const std::vector<DataExtent>& extents);

// The window the command line asks for.
struct WindowRequest {
    bool haveCenter = false;
    double centerLat = 0.0; // degrees, north positive
    double centerLon = 0.0; // degrees, east positive, -180..360
    bool haveSize = false;
    double sizeKm = 0.0; // side of the square window on the ground
    bool haveBounds = false;
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0; // degrees, west < east
};

// The window of the request: the bounds as given (their ground ratio at the
// middle latitude 0.5..2); else a square on the ground of the size (or the
// largest that fits in the extent) around the centre (or the extent's
// centre). Longitudes are taken in the extent's turn of the circle, so 180.1
// and -179.9 name the same place. The window must overlap the data, stay off
// the poles, and have corners that the header's whole seconds hold without
// the viewer changing its proportions. False with the reason in error.
bool ChooseWindow(const WindowRequest& request, const DataExtent& extent, int cells,
                  GeoWindow& window, std::string& error);
