// The corners of the mesh map header: whole seconds, longitudes east from 0
// (corner 2 up to 539 degrees), south latitudes with the sign on the degrees.
#include "importer/mesh_map_writer.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

TEST(MeshMapWriter, CornersKeepTheirDifferenceAcrossGreenwichTheDateLineAndTheEquator) {
    struct Case {
        GeoWindow window;    // south, west, north, east
        const char* corners; // columns 29..56
    };
    const Case cases[] = {
        // Jacksboro: west longitudes plus 360 (275 35'10.5" rounds to 11").
        {{36.4661, -84.41375, 36.7330, -84.0779}, "0362758275351103643592755520"},
        // Across Greenwich: corner 2 beyond 360 degrees.
        {{51.4, -0.1, 51.5, 0.1}, "0512400359540005130003600600"},
        // Across the date line: corner 1 at 179.9 E, corner 2 at 180.1 E.
        {{-17.0, 179.9, -16.8, -179.9 + 360}, "-1700001795400-1712001800600"},
        // South of the equator: -33 52'10" is -34 degrees plus 7'50".
        {{-33.869444, 151.2, -33.7, 151.4}, "-3407501511200-3418001512400"},
    };
    for (const Case& c : cases) {
        const std::string header = MeshMapHeader(c.window, 320);
        EXPECT_EQ(header.substr(29, 28), c.corners);
    }
}

// A window south of the equator and across Greenwich loads with the spacing
// of its corners.
TEST(MeshMapWriter, SouthernWindowAcrossGreenwichLoadsWithItsSpacing) {
    const std::string folder = FreshFolder("south");
    RasterFixture fixture;
    fixture.columns = fixture.rows = 400;
    const double transform[6] = {-0.2, 0.001, 0, -40.0, 0, -0.001};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [](int r, int c) { return 100.0 + r + c; };
    WriteGeoTiff(folder + "/south.tif", fixture);
    ASSERT_EQ(Demconv(folder, "south.tif out.sem --cells 200 --quiet").status, 0);
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    EXPECT_LT(map.lat1, map.lat2);
    EXPECT_LT(map.lat2, -40 * 3600);
    EXPECT_NEAR(map.lon1, (360 - 0.2) * 3600, 1);
    EXPECT_NEAR(map.lon2, (360 + 0.2) * 3600, 1);
    const CommandResult view = Terrview(folder, "out.sem /b --headless --frames 1");
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_NE(view.out.find("Map size =  200 * 200\n" + SpacingLine(map) + "\n"), std::string::npos)
        << view.out;
    // The square is square on the ground at its middle latitude; the loader
    // measures east-west at corner 1, the southern edge.
    EXPECT_EQ(SpacingLine(map), "170 m * 169 mesh");
}

} // namespace
