// What each raster is warped as, from what its GDAL tells of it: the
// coordinate system it is warped from (its own, the horizontal part of a
// compound or 3-D one, or WGS 84 for a raster without one that lies where
// degrees would put it), its heights in metres (band 1, its scale, offset
// and unit applied), and the extent GDAL suggests for it. The adapters read
// the facts and carry the plan out with their GDAL; these decide.
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"
#include "importer/core/heights.h"

// A raster as its GDAL describes it.
struct RasterFacts {
    int columns = 0, rows = 0;
    int bands = 0;
    bool hasTransform = false;
    double transform[6] = {0, 1, 0, 0, 0, -1}; // GDAL's order
    bool hasCrs = false;
    bool compound = false;       // horizontal plus vertical
    int axes = 2;                // of the system, 3 for a 3-D one
    double verticalMetres = 0.0; // the metres of the vertical system's unit; 0 when none
    // Band 1.
    bool hasScale = false, hasOffset = false;
    double scale = 1.0, offset = 0.0;
    std::string unit;
};

enum class CrsChoice {
    Own,        // the raster's own system
    Horizontal, // the horizontal part of its compound system
    TwoD,       // its 3-D system made 2-D
    Wgs84,      // WGS 84 latitude and longitude: it has none and lies in degrees
};

struct SourcePlan {
    CrsChoice crs = CrsChoice::Own;
    HeightUnits units;
    // Whether the warp reads the raster through a view of band 1 in metres
    // in the chosen system (value x viewRatio + viewOffset), not as it is.
    bool view = false;
    double viewRatio = 1.0, viewOffset = 0.0;
    std::vector<std::string> notes; // one line each, for standard error
};

// Whether a raster without a coordinate system lies where degrees would put
// it: a north-up transform inside -180..360 and -90..90.
bool PlacedInDegrees(const double transform[6], int columns, int rows);

// The plan for the raster named `name`, or false with the refusal in error.
bool PlanSource(const std::string& name, const RasterFacts& facts, SourcePlan& plan,
                std::string& error);

// The extent of a raster in the geographic system from the grid GDAL suggests
// for the warp into it (GDALSuggestedWarpOutput: its transform and size).
DataExtent SuggestedExtent(const double transform[6], int columns, int rows);

// The refusals where GDAL cannot do its part: a source's view in metres
// cannot be made, the first input's system has no geographic system to warp
// into, an input cannot be brought into it, the warp failed (GDAL's reason
// in why).
std::string MetresViewProblem(const std::string& name, const std::string& why);
std::string NoLatLonProblem(const std::string& name);
std::string UnprojectableProblem(const std::string& name, const std::string& why);
std::string WarpProblem(const std::string& why);
