/*
 * Settles which box of latitude and longitude is imported. GeographicCrsOf derives the system,
 * ExtentIn measures a dataset in it, and ChooseWindow combines such an extent with the settings,
 * going between degrees and metres by the cosine of the latitude. A step that fails prints a
 * message and returns null or false.
 */
#include "importer/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <cpl_conv.h>
#include <gdal_alg.h>

#include "importer/messages.h"

static constexpr double Pi = 3.14159265358979323846;

OGRSpatialReferenceH GeographicCrsOf(GDALDatasetH dataset) {
    OGRSpatialReferenceH source = GDALGetSpatialRef(dataset);
    // Either branch makes a new object, which the caller must release; source still belongs to the
    // dataset.
    OGRSpatialReferenceH geographic =
        OSRIsGeographic(source) ? OSRClone(source) : OSRCloneGeogCS(source);
    if (geographic == nullptr) {
        Say("%s: its coordinate system has no latitude and longitude", GDALGetDescription(dataset));
        return nullptr;
    }
    // Keeps longitude as x and latitude as y, as WarpWindow's grid transform expects; EPSG:4326
    // itself puts latitude first.
    OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
    return geographic;
}

bool ExtentIn(GDALDatasetH dataset, OGRSpatialReferenceH geographic, DataExtent& extent) {
    char* wkt = nullptr;
    OSRExportToWkt(geographic, &wkt);
    const std::string target = std::string("DST_SRS=") + wkt;
    CPLFree(wkt);
    const char* options[] = {target.c_str(), nullptr};
    ClearGdalError();
    // With no destination dataset, the transformer yields georeferenced coordinates, which the
    // suggested output below is computed from.
    void* transformer =
        GDALCreateGenImgProjTransformer2(dataset, nullptr, const_cast<char**>(options));
    if (transformer == nullptr) {
        Say("%s: cannot be brought into latitude and longitude: %s", GDALGetDescription(dataset),
            LastGdalError().c_str());
        return false;
    }
    double transform[6];
    double box[4]; // west, south, east, north
    int columns = 0, rows = 0;
    const CPLErr suggested = GDALSuggestedWarpOutput2(dataset, GDALGenImgProjTransform, transformer,
                                                      transform, &columns, &rows, box, 0);
    GDALDestroyGenImgProjTransformer(transformer);
    if (suggested != CE_None) {
        Say("%s: cannot be brought into latitude and longitude: %s", GDALGetDescription(dataset),
            LastGdalError().c_str());
        return false;
    }
    // GeoWindow is ordered south, west, north, east, unlike box. The row step is negative for
    // north-up output, hence the sign change for cellLat.
    extent.box = GeoWindow{box[1], box[0], box[3], box[2]};
    extent.cellLon = transform[1];
    extent.cellLat = -transform[5];
    return true;
}

// Shrinks towards the poles: at latitude 60 a degree of longitude is half as long as one of
// latitude.
double MetresPerDegreeLon(double latitude) {
    return MetresPerDegree * std::cos(latitude * Pi / 180.0);
}

static std::string BoxText(const GeoWindow& box) {
    char text[160];
    std::snprintf(text, sizeof text, "W %.6f, S %.6f, E %.6f, N %.6f", box.west, box.south,
                  box.east, box.north);
    return text;
}

bool ChooseWindow(const ImportSettings& settings, const DataExtent& extent, GeoWindow& window) {
    const GeoWindow& data = extent.box;
    if (settings.haveBounds) {
        window = GeoWindow{settings.south, settings.west, settings.north, settings.east};
        const double middle = (window.south + window.north) / 2.0;
        // Compares ground lengths, not degrees: 1 by 1 degree around latitude 36 gives about 0.81
        // and passes, around latitude 70 about 0.34 and is refused.
        const double ratio = (window.east - window.west) * MetresPerDegreeLon(middle) /
                             ((window.north - window.south) * MetresPerDegree);
        if (ratio < 0.5 || ratio > 2.0) {
            Say("--bounds: the window is %.2f times as wide (east-west) as it is tall on the "
                "ground; the viewer needs 0.5 to 2",
                ratio);
            return false;
        }
    } else {
        const double lat =
            settings.haveCenter ? settings.centerLat : (data.south + data.north) / 2.0;
        const double lon = settings.haveCenter ? settings.centerLon : (data.west + data.east) / 2.0;
        // Matters only when no size is given: the side then comes from the distances to the edges,
        // which must be positive.
        const bool inside =
            lat > data.south && lat < data.north && lon > data.west && lon < data.east;
        double side = settings.sizeKm * 1000.0;
        if (!settings.haveSize) {
            if (!inside) {
                Say("--center %.6f,%.6f lies outside the data (%s)", lat, lon,
                    BoxText(data).c_str());
                return false;
            }
            // The nearest edge limits the square. With all edges 0.1 degrees away at latitude 60,
            // halfEW is half of halfNS and wins, so the window spans 0.1 degrees of latitude and
            // 0.2 of longitude.
            const double halfNS = std::min(lat - data.south, data.north - lat) * MetresPerDegree;
            const double halfEW =
                std::min(lon - data.west, data.east - lon) * MetresPerDegreeLon(lat);
            side = 2.0 * std::min(halfNS, halfEW);
        }
        const double halfLat = side / 2.0 / MetresPerDegree;
        if (lat - halfLat < -90.0 || lat + halfLat > 90.0) {
            Say("the window reaches beyond a pole");
            return false;
        }
        const double halfLon = side / 2.0 / MetresPerDegreeLon(lat);
        // Near a pole the divisor nears zero and halfLon grows without bound; the negated test
        // refuses NaN too.
        if (!(halfLon <= 90.0)) {
            Say("the window is too wide for its latitude");
            return false;
        }
        window = GeoWindow{lat - halfLat, lon - halfLon, lat + halfLat, lon + halfLon};
    }
    // Merely touching the data counts as outside. A partial overlap passes, and the warp leaves
    // NaN in the uncovered cells.
    if (window.west >= data.east || window.east <= data.west || window.south >= data.north ||
        window.north <= data.south) {
        Say("the window (%s) lies outside the data (%s)", BoxText(window).c_str(),
            BoxText(data).c_str());
        return false;
    }
    return true;
}
