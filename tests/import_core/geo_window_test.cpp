// The window rules of the import core, with no GDAL: the extent of several
// inputs across the date line, the centre in either spelling of its
// longitude, the square and the bounds, and the refusals.
#include "importer/core/geo_window.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "importer/core/cell_grid.h"

namespace {

// Tables of cases run through UnionOfExtents and ChooseWindow, and the results are compared with
// figures worked out by hand. The helper below takes south, west, north and east, in that order,
// and gives the extent cells of one second of arc. The union feeds the choice: two tiles either
// side of 180 degrees become one extent, and each request picks its window from it. Refusals are
// judged by the start of their message, and the last check takes an accepted window on to the
// header's corners.
DataExtent Extent(double south, double west, double north, double east) {
    DataExtent extent;
    extent.box = GeoWindow{south, west, north, east};
    extent.cellLon = extent.cellLat = 1.0 / 3600.0;
    return extent;
}

TEST(GeoWindow, UnionGoesRoundTheShorterWay) {
    struct Case {
        std::vector<DataExtent> extents;
        double west, east;
    };
    // The narrower span wins: -170 to 176 is 346 degrees, while starting from 175 would take 355.
    // East may pass 180 so that it stays greater than west, as in 179 to 181.
    const Case cases[] = {
        {{Extent(10, 5, 11, 6), Extent(10, 6, 11, 7)}, 5, 7},
        {{Extent(10, 0, 11, 1), Extent(10, 100, 11, 101)}, 0, 101},
        // Two tiles split at 180 degrees, named either way round.
        {{Extent(10, 179, 11, 180), Extent(10, -180, 11, -179)}, 179, 181},
        {{Extent(10, -180, 11, -179), Extent(10, 179, 11, 180)}, 179, 181},
        {{Extent(10, 179.5, 11, 180.5), Extent(10, -179.8, 11, -179)}, 179.5, 181},
        {{Extent(-90, -180, 90, 180)}, -180, 180},
        {{Extent(10, -170, 11, 170), Extent(10, 175, 11, 176)}, -170, 176},
    };
    for (const Case& c : cases) {
        const DataExtent all = UnionOfExtents(c.extents);
        EXPECT_DOUBLE_EQ(all.box.west, c.west);
        EXPECT_DOUBLE_EQ(all.box.east, c.east);
        // Comparing with the first extent is enough because the extents of a case share one
        // southern edge.
        EXPECT_EQ(all.box.south, c.extents[0].box.south);
    }
}

TEST(GeoWindow, TheRequestChoosesTheWindowInTheDataTurn) {
    const DataExtent across =
        UnionOfExtents({Extent(-17, 179, -16, 180), Extent(-17, -180, -16, -179)});
    struct Case {
        WindowRequest request;
        double middleLon; // of the window chosen
    };
    WindowRequest centred;
    WindowRequest east;
    east.haveCenter = true;
    east.centerLat = -16.5;
    // 180.1 and the -179.9 below are one meridian, 360 degrees apart, so both must give a window
    // centred on 180.1.
    east.centerLon = 180.1;
    WindowRequest west = east;
    west.centerLon = -179.9;
    WindowRequest bounds;
    bounds.haveBounds = true;
    // Plus 360, these edges are 179.8 and 180.2, the turn the joined extent uses, with 180.0
    // midway.
    bounds.west = -180.2;
    bounds.east = -179.8;
    bounds.south = -16.7;
    bounds.north = -16.3;
    const Case cases[] = {{centred, 180.0}, {east, 180.1}, {west, 180.1}, {bounds, 180.0}};
    for (const Case& c : cases) {
        GeoWindow window;
        std::string error;
        ASSERT_TRUE(ChooseWindow(c.request, across, 320, window, error)) << error;
        EXPECT_NEAR((window.west + window.east) / 2, c.middleLon, 1e-9);
        EXPECT_LT(window.west, window.east);
    }
    // The default is the largest ground square: as tall as the data, at -16.5.
    GeoWindow window;
    std::string error;
    ASSERT_TRUE(ChooseWindow(centred, across, 320, window, error));
    EXPECT_DOUBLE_EQ(window.south, -17);
    EXPECT_DOUBLE_EQ(window.north, -16);
    // A degree of longitude shrinks with the cosine of the latitude, so a window 1 degree tall is
    // about 1.043 degrees wide here.
    EXPECT_NEAR((window.east - window.west) * std::cos(16.5 * M_PI / 180), 1.0, 1e-9);
}

TEST(GeoWindow, RefusalsSayWhy) {
    const DataExtent data = Extent(36, -85, 37, -84);
    struct Case {
        WindowRequest request;
        const char* error; // its start
    };
    WindowRequest outside;
    outside.haveCenter = true;
    outside.centerLat = 10;
    outside.centerLon = 10;
    WindowRequest far = outside;
    far.haveSize = true;
    far.sizeKm = 5;
    WindowRequest pole;
    pole.haveCenter = true;
    // This centre is outside the data too, yet the pole is what gets reported: 4500 km north of 80
    // degrees is some 40 degrees more.
    pole.centerLat = 80;
    pole.centerLon = -84.5;
    pole.haveSize = true;
    pole.sizeKm = 9000;
    WindowRequest tiny; // 20 m: both corners in one second of arc
    tiny.haveSize = true;
    tiny.sizeKm = 0.02;
    WindowRequest stretched;
    stretched.haveBounds = true;
    // 0.3 degrees times the cosine of 36.45 is 0.241, against a height of 0.1: hence the 2.41.
    stretched.west = -84.9;
    stretched.east = -84.6;
    stretched.south = 36.4;
    stretched.north = 36.5;
    const Case cases[] = {
        {outside, "--center 10.000000,10.000000 lies outside the data (W -85.000000, S 36"},
        {far, "the window (W 9.9"},
        {pole, "the window reaches beyond a pole"},
        {tiny, "the window (20 m x 20 m) is too small for the corners of a mesh map"},
        {stretched, "--bounds: the window is 2.41 times as wide"},
    };
    for (const Case& c : cases) {
        GeoWindow window;
        std::string error;
        EXPECT_FALSE(ChooseWindow(c.request, data, 320, window, error)) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // The smallest windows whose corners still keep the mesh's proportions.
    tiny.sizeKm = 0.2;
    GeoWindow window;
    std::string error;
    // 200 m is about 6.5 seconds of latitude, enough to keep corners counted in seconds apart.
    EXPECT_TRUE(ChooseWindow(tiny, data, 320, window, error)) << error;
    MeshCorner corner1, corner2;
    HeaderCorners(window, corner1, corner2);
    EXPECT_NE(corner1.latSeconds, corner2.latSeconds);
}

} // namespace
