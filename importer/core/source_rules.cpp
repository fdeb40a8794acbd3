/*
 * Decides from a raster's facts how it is to be warped, without calling GDAL. PlanSource refuses a
 * raster or fills a plan: first the coordinate system, then the height units, and from both
 * whether a view is needed and its factors. The remaining functions turn GDAL's suggested grid
 * into an extent and word the refusals.
 */
#include "importer/core/source_rules.h"

#include <cmath>

bool PlacedInDegrees(const double t[6], int columns, int rows) {
    // Nonzero t[2] or t[4] means a rotated or sheared raster, whose corners the two edges below
    // would not describe.
    if (t[2] != 0.0 || t[4] != 0.0) {
        return false;
    }
    const double x2 = t[0] + t[1] * columns;
    const double y2 = t[3] + t[5] * rows;
    // fmin and fmax take the edges in either order. From 139 and 36 with 1000 x 1000 pixels of
    // 0.001 degrees, the raster spans 139 to 140 and 35 to 36 and passes.
    return std::fmin(t[0], x2) >= -180.0 && std::fmax(t[0], x2) <= 360.0 &&
           std::fmin(t[3], y2) >= -90.0 && std::fmax(t[3], y2) <= 90.0;
}

bool PlanSource(const std::string& name, const RasterFacts& facts, SourcePlan& plan,
                std::string& error) {
    plan = SourcePlan{};
    if (facts.bands < 1) {
        error = name + ": holds no raster band";
        return false;
    }
    if (!facts.hasTransform) {
        error = name + ": has no georeferencing; give it a world file or place it with "
                       "gdal_translate -a_ullr";
        return false;
    }
    double verticalMetres = 0.0;
    if (!facts.hasCrs) {
        if (!PlacedInDegrees(facts.transform, facts.columns, facts.rows)) {
            error = name + ": has no coordinate system; give it one (gdal_translate -a_srs) or "
                           "its .prj file";
            return false;
        }
        plan.notes.push_back("note: " + name +
                             " has no coordinate system; its coordinates look like degrees, so "
                             "they are taken as WGS 84 latitude and longitude");
        plan.crs = CrsChoice::Wgs84;
    } else if (facts.compound) {
        plan.crs = CrsChoice::Horizontal;
        // Taken only from a compound system, and used below only if the band names no unit of its
        // own.
        verticalMetres = facts.verticalMetres;
    } else if (facts.axes == 3) {
        plan.crs = CrsChoice::TwoD;
    }
    HeightUnits& units = plan.units;
    units.scale = facts.hasScale ? facts.scale : 1.0;
    units.offset = facts.hasOffset ? facts.offset : 0.0;
    if (facts.unit.empty() && verticalMetres > 0.0) {
        units.metres = verticalMetres;
    } else if (!MetresPerUnit(facts.unit, units.metres)) {
        plan.notes.push_back("note: " + name + ": the heights' unit \"" + facts.unit +
                             "\" is none demconv knows (metre, foot, US survey foot): taken as "
                             "metres");
    }
    const bool sameValues = units.scale == 1.0 && units.offset == 0.0 && units.metres == 1.0;
    // A raster of several bands needs the view too, even with nothing to convert, as the view
    // holds band 1 alone.
    plan.view = plan.crs != CrsChoice::Own || !sameValues || facts.bands != 1;
    // (value x scale + offset) x metres, multiplied out. With scale 0.1, offset 100 and feet of
    // 0.3048 m, the ratio is 0.03048 and the offset 30.48: a stored 5000 is 600 feet, or 182.88 m.
    plan.viewRatio = units.scale * units.metres;
    plan.viewOffset = units.offset * units.metres;
    return true;
}

DataExtent SuggestedExtent(const double t[6], int columns, int rows) {
    DataExtent extent;
    // South, west, north, east. t[5] is negative in a north-up grid, so adding its rows goes
    // south, and cellLat below turns it positive.
    extent.box = GeoWindow{t[3] + t[5] * rows, t[0], t[3], t[0] + t[1] * columns};
    extent.cellLon = t[1];
    extent.cellLat = -t[5];
    return extent;
}

std::string MetresViewProblem(const std::string& name, const std::string& why) {
    return name + ": cannot be read in metres: " + why;
}

std::string NoLatLonProblem(const std::string& name) {
    return name + ": its coordinate system has no latitude and longitude";
}

std::string UnprojectableProblem(const std::string& name, const std::string& why) {
    return name + ": cannot be brought into latitude and longitude (" + why +
           "); give it a coordinate system PROJ knows (gdal_translate -a_srs)";
}

std::string WarpProblem(const std::string& why) {
    return "the warp failed: " + why;
}
