// demconv on real and made-up elevation models: GeoTIFF in geographic and
// projected coordinates, SRTM tiles, the window rules, the heights, and every
// failure with its message, exit status and no file left behind.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double MetresPerDegree = 3600 * 30.864197530864196;

std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
}

// Degrees east as the header writes them: 0..360 for corner 1.
double EastOf(double lon) {
    return lon < 0 ? lon + 360 : lon;
}

TEST(Demconv, JacksboroDefaultWindowIsTheLargestGroundSquareAndLoadsWithItsSpacing) {
    const std::string folder = FreshFolder("jacksboro");
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    const CommandResult run = Demconv(folder, "jacksboro.tif jacksboro.sem");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The extent is 403 x 344 cells of 3"; east-west is the shorter side on the
    // ground, so the square spans the whole width and part of the height.
    const double west = JacksboroWest, east = west + JacksboroColumns * JacksboroCell;
    const double middle = JacksboroSouth + JacksboroRows * JacksboroCell / 2;
    const double side = (east - west) * std::cos(middle * Pi / 180) * MetresPerDegree;
    const double halfLat = side / 2 / MetresPerDegree;
    const MeshMap map = ReadMeshMap(folder + "/jacksboro.sem");
    EXPECT_NEAR(map.lat1, (middle - halfLat) * 3600, 1.0);
    EXPECT_NEAR(map.lon1, EastOf(west) * 3600, 1.0);
    EXPECT_NEAR(map.lat2, (middle + halfLat) * 3600, 1.0);
    EXPECT_NEAR(map.lon2, EastOf(east) * 3600, 1.0);
    EXPECT_TRUE(map.crlf);

    const CommandResult view = Terrview(folder, "jacksboro.sem /b --headless --frames 1");
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.out.rfind(
                  "\nLOADING MAPFILE...\n\nMap size =  320 * 320\n" + SpacingLine(map) + "\n", 0),
              0u)
        << view.out;
    EXPECT_EQ(SpacingLine(map), "94 m * 94 mesh");

    EXPECT_NE(run.out.find("source:   jacksboro.tif (GTiff)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cells:    320 x 320\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no data:  0 cells\nclamped:  0 cells\n"), std::string::npos);
}

// --center and --size choose a square on the ground: of that size, or the
// largest around the point that stays in the data.
TEST(Demconv, CenterAndSizeChooseTheSquare) {
    const std::string folder = FreshFolder("window");
    WriteJacksboroGeoTiff(folder + "/dem.tif");
    const double north = JacksboroSouth + JacksboroRows * JacksboroCell;
    const double east = JacksboroWest + JacksboroColumns * JacksboroCell;
    struct Case {
        const char* options;
        double lat, lon, sideMetres;
    };
    const double middleLat = (JacksboroSouth + north) / 2, middleLon = (JacksboroWest + east) / 2;
    const Case cases[] = {
        {"--center 36.6,-84.3 --size 10", 36.6, -84.3, 10000},
        {"--size 20", middleLat, middleLon, 20000},
        // Nearest edge: the southern one, 0.05375 degrees away.
        {"--center 36.5,-84.3", 36.5, -84.3, 2 * (36.5 - JacksboroSouth) * MetresPerDegree},
    };
    for (const Case& c : cases) {
        const CommandResult run =
            Demconv(folder, std::string("dem.tif out.sem --quiet ") + c.options);
        ASSERT_EQ(run.status, 0) << c.options << "\n" << run.err;
        const MeshMap map = ReadMeshMap(folder + "/out.sem");
        const double halfLat = c.sideMetres / 2 / MetresPerDegree;
        const double halfLon = halfLat / std::cos(c.lat * Pi / 180);
        EXPECT_NEAR(map.lat1, (c.lat - halfLat) * 3600, 1.0) << c.options;
        EXPECT_NEAR(map.lat2, (c.lat + halfLat) * 3600, 1.0) << c.options;
        EXPECT_NEAR(map.lon1, EastOf(c.lon - halfLon) * 3600, 1.0) << c.options;
        EXPECT_NEAR(map.lon2, EastOf(c.lon + halfLon) * 3600, 1.0) << c.options;
    }
}

TEST(Demconv, NearestOneToOneWindowKeepsEveryHeightInItsCell) {
    const std::string folder = FreshFolder("nearest");
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    // Columns 41..360 and rows 12..331 of the source, cell for cell.
    const double north = JacksboroSouth + JacksboroRows * JacksboroCell;
    const double w = JacksboroWest + 41 * JacksboroCell, n = north - 12 * JacksboroCell;
    const std::string bounds = Degrees(w) + "," + Degrees(n - 320 * JacksboroCell) + "," +
                               Degrees(w + 320 * JacksboroCell) + "," + Degrees(n);
    const CommandResult run =
        Demconv(folder, "jacksboro.tif out.sem --quiet --resampling nearest --bounds " + bounds);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    ASSERT_EQ(map.size, 320);
    const std::vector<int16_t> source = JacksboroHeights();
    int wrong = 0;
    for (int r = 0; r < 320; ++r) {
        for (int c = 0; c < 320; ++c) {
            const int expected =
                10 * source[static_cast<size_t>(r + 12) * JacksboroColumns + c + 41];
            wrong += map.At(r, c) != expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "cells whose height is not the source's";
    EXPECT_EQ(map.labels.front(), "000100001");
    EXPECT_EQ(map.labels.back(), "000100320");
}

TEST(Demconv, HeaderKeepsTheConverterLayoutWithTheRealCorners) {
    const std::string folder = FreshFolder("header");
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    ASSERT_EQ(Demconv(folder, "jacksboro.tif out.sem --cells 200").status, 0);
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    ASSERT_EQ(map.header.size(), 1009u);
    EXPECT_EQ(map.header.substr(0, 29), "00000025000        1993200200");
    const std::string gap(20, ' ');
    EXPECT_EQ(map.header.substr(57, 168),
              "1" + gap + "1" + gap + "0" + gap + "0" + gap + "0200" + std::string(80, ' '));
    EXPECT_EQ(map.header.substr(225), std::string(200, '1') + std::string(584, ' '));
    // Jacksboro lies west of Greenwich: its longitudes are written plus 360.
    EXPECT_EQ(map.header.substr(36, 3), "275");
    EXPECT_EQ(map.labels.size(), 200u);
    EXPECT_EQ(map.labels[199], "000100200");
}

// A plane rising 5 m per 100 m eastwards in UTM zone 16 metres comes out
// rising eastwards by the ground spacing, level north to south.
TEST(Demconv, ProjectedPlaneIsWarpedIntoLatitudeAndLongitude) {
    const std::string folder = FreshFolder("utm");
    RasterFixture fixture;
    fixture.columns = fixture.rows = 400;
    fixture.crs = "EPSG:32616";
    fixture.float64 = true;
    const double transform[6] = {494000, 30, 0, 4006000, 0, -30};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [](int, int c) { return 300 + 0.05 * (c * 30 + 15); };
    WriteGeoTiff(folder + "/plane.tif", fixture);
    const CommandResult run = Demconv(folder, "plane.tif out.sem --cells 100");
    ASSERT_EQ(run.status, 0) << run.err;
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    ASSERT_EQ(map.size, 100);
    // Near 36.2 N, 87 W: the window is the square inside the projected square.
    EXPECT_NEAR(map.lat1 / 3600.0, 36.15, 0.1);
    EXPECT_NEAR(map.lon1 / 3600.0 - 360, -87.0, 0.1);
    const double ew =
        (map.lon2 - map.lon1) / 100.0 * std::cos(map.lat1 / 3600.0 * Pi / 180) * 30.864197530864196;
    const double risePerCell = 0.05 * ew * 10; // tenths
    for (int r = 5; r < 95; r += 10) {
        for (int c = 5; c < 94; c += 11) {
            ASSERT_NE(map.At(r, c), NoDataTenths);
            EXPECT_NEAR(map.At(r, c + 1) - map.At(r, c), risePerCell, 0.03 * risePerCell + 1)
                << r << "," << c;
            EXPECT_NEAR(map.At(r + 1, c), map.At(r, c), 0.02 * risePerCell + 1) << r << "," << c;
        }
    }
}

// SRTM: 1201 x 1201 big-endian words named after the south-west point's whole
// degrees; -32768 is a void.
TEST(Demconv, SrtmTileTakesItsCornersFromItsNameAndVoidsBecomeNoData) {
    const std::string folder = FreshFolder("srtm");
    std::string words;
    const int n = 1201;
    auto isVoid = [](int r, int c) { return r >= 300 && r < 700 && c >= 200 && c < 500; };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const int h = isVoid(r, c) ? -32768 : 500;
            words += static_cast<char>((h >> 8) & 0xFF);
            words += static_cast<char>(h & 0xFF);
        }
    }
    WriteFile(folder + "/N36W085.hgt", words);
    const CommandResult run = Demconv(folder, "N36W085.hgt out.sem");
    ASSERT_EQ(run.status, 0) << run.err;
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    // Points at whole degrees: the cells reach half a cell (1.5") beyond them.
    const double half = 0.5 / 1200;
    EXPECT_NEAR(map.lon1, (360 - 85 - half) * 3600, 1.0);
    EXPECT_NEAR(map.lon2, (360 - 84 + half) * 3600, 1.0);
    EXPECT_NEAR((map.lat1 + map.lat2) / 2.0, 36.5 * 3600, 1.0);
    // A cell is void when every source point under it is: those well inside
    // the void are no data, those well outside it hold 500 m.
    const double cellLon = (map.lon2 - map.lon1) / 3600.0 / 320;
    const double cellLat = (map.lat2 - map.lat1) / 3600.0 / 320;
    int voids = 0;
    for (int r = 0; r < 320; ++r) {
        for (int c = 0; c < 320; ++c) {
            // The source point under the cell's middle.
            const double lat = map.lat2 / 3600.0 - (r + 0.5) * cellLat;
            const double lon = map.lon1 / 3600.0 - 360 + (c + 0.5) * cellLon;
            const int sr = static_cast<int>(std::lround((37 - lat) * 1200));
            const int sc = static_cast<int>(std::lround((lon + 85) * 1200));
            const bool inside = isVoid(sr - 3, sc - 3) && isVoid(sr + 3, sc + 3);
            const bool outside = !isVoid(sr - 3, sc - 3) && !isVoid(sr + 3, sc + 3) &&
                                 !isVoid(sr - 3, sc + 3) && !isVoid(sr + 3, sc - 3);
            if (inside) {
                EXPECT_EQ(map.At(r, c), NoDataTenths) << r << "," << c;
            } else if (outside) {
                EXPECT_EQ(map.At(r, c), 5000) << r << "," << c;
            }
            voids += map.At(r, c) == NoDataTenths;
        }
    }
    EXPECT_GT(voids, 1000);
    EXPECT_NE(run.out.find("no data:  " + std::to_string(voids) + " cells\n"), std::string::npos)
        << run.out;
}

// Several inputs make one surface: where they overlap the later one wins,
// except where it has no data; gaps are no data; an input in another
// coordinate system (UTM here) is warped into the first one's.
TEST(Demconv, MosaicLaterInputWinsWhereItHasData) {
    const std::string folder = FreshFolder("mosaic");
    RasterFixture west;
    west.columns = west.rows = 200;
    const double westTransform[6] = {10.0, 0.001, 0, 0.2, 0, -0.001};
    std::copy(westTransform, westTransform + 6, west.transform);
    west.height = [](int, int) { return 100.0; };
    WriteGeoTiff(folder + "/west.tif", west);
    // 10.1 .. 10.3 E, its northern quarter without data.
    RasterFixture east = west;
    east.transform[0] = 10.1;
    east.hasNoData = true;
    east.noData = -32768;
    east.height = [](int r, int) { return r < 50 ? -32768.0 : 500.0; };
    WriteGeoTiff(folder + "/east.tif", east);
    // About the same box in UTM zone 32 metres, all 500 m.
    RasterFixture utm;
    utm.columns = 230;
    utm.rows = 220;
    utm.crs = "EPSG:32632";
    const double utmTransform[6] = {622000, 100, 0, 22000, 0, -100};
    std::copy(utmTransform, utmTransform + 6, utm.transform);
    utm.height = [](int, int) { return 500.0; };
    WriteGeoTiff(folder + "/east-utm.tif", utm);
    // Only the first band of a raster of several is the surface.
    RasterFixture threeBands = west;
    threeBands.bands = 3;
    WriteGeoTiff(folder + "/west-3-bands.tif", threeBands);

    // 150 x 150 cells of 0.002 degrees over 10.0 .. 10.3 E, 0.1 S .. 0.2 N:
    // columns 0..49 west only, 50..99 both, 100..149 east only; rows 0..24
    // lie in the east's northern quarter, rows 100..149 south of both.
    struct Probe {
        int row, column, tenths;
    };
    struct Case {
        const char* inputs;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"west-3-bands.tif", {{60, 20, 1000}, {60, 120, NoDataTenths}}},
        {"west.tif east.tif",
         {{60, 20, 1000},
          {60, 70, 5000},
          {10, 70, 1000},
          {60, 120, 5000},
          {10, 120, NoDataTenths}}},
        {"east.tif west.tif",
         {{60, 20, 1000},
          {60, 70, 1000},
          {10, 70, 1000},
          {60, 120, 5000},
          {10, 120, NoDataTenths}}},
        {"west.tif east-utm.tif",
         {{60, 20, 1000}, {60, 70, 5000}, {10, 70, 5000}, {60, 120, 5000}}},
    };
    for (const Case& c : cases) {
        const CommandResult run =
            Demconv(folder, std::string(c.inputs) +
                                " out.sem --quiet --cells 150 --resampling nearest --bounds "
                                "10.0,-0.1,10.3,0.2");
        ASSERT_EQ(run.status, 0) << c.inputs << "\n" << run.err;
        const MeshMap map = ReadMeshMap(folder + "/out.sem");
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(map.At(probe.row, probe.column), probe.tenths)
                << c.inputs << ": " << probe.row << "," << probe.column;
        }
        // South of both inputs: no data.
        EXPECT_EQ(map.At(130, 20), NoDataTenths) << c.inputs;
    }
}

// An ESRI ASCII grid without its .prj file: placed by degrees, it is taken
// as WGS 84 latitude and longitude, with a note; placed by other numbers it
// is refused (see the failures).
TEST(Demconv, GridWithoutCoordinateSystemInDegreesIsTakenAsWgs84) {
    const std::string folder = FreshFolder("ascii");
    std::string grid = "ncols 200\nnrows 150\nxllcorner 10.0\nyllcorner 45.0\ncellsize 0.001\n"
                       "NODATA_value -9999\n";
    for (int r = 0; r < 150; ++r) {
        for (int c = 0; c < 200; ++c) {
            grid += std::to_string(200 + r) + (c + 1 < 200 ? " " : "\n");
        }
    }
    WriteFile(folder + "/grid.asc", grid);
    const CommandResult run = Demconv(folder, "grid.asc out.sem --cells 100");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "demconv: note: grid.asc has no coordinate system; its coordinates look "
                       "like degrees, so they are taken as WGS 84 latitude and longitude\n");
    EXPECT_NE(run.out.find("source:   grid.asc (AAIGrid)\n"), std::string::npos) << run.out;
    // East-west is the shorter side on the ground at 45 N: the whole width.
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    EXPECT_EQ(map.lon1, 10 * 3600);
    EXPECT_EQ(map.lon2, static_cast<int64_t>(10.2 * 3600 + 0.5));
    // The grid's first row is its northern one, 200 m, rising a metre a row southwards.
    EXPECT_NEAR(map.At(0, 0), 2050, 10);
    EXPECT_NEAR(map.At(99, 0), 3450, 10);
    EXPECT_EQ(FolderContents(folder), (std::vector<std::string>{"grid.asc", "out.sem"}));
}

// Heights below -99.9 m or above 9999.9 m are held at those limits, with one
// warning that counts them.
TEST(Demconv, HeightsOutsideTheFieldsAreClampedWithOneWarning) {
    const std::string folder = FreshFolder("clamp");
    RasterFixture fixture;
    fixture.columns = fixture.rows = 500;
    fixture.float64 = true;
    const double transform[6] = {35.0, 0.0002, 0, 31.6, 0, -0.0002};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [](int r, int c) { return r >= 450 ? -420.0 : c < 200 ? 12000.0 : -12.34; };
    WriteGeoTiff(folder + "/deep.tif", fixture);
    const CommandResult run =
        Demconv(folder, "deep.tif out.sem --cells 100 --resampling nearest --bounds "
                        "35.03,31.5,35.07,31.54 --quiet");
    ASSERT_EQ(run.status, 0) << run.err;
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    // Source rows 300..499 and columns 150..349, two by two into one cell:
    // the last 25 rows lie 420 m deep, the first 25 columns above them 12 km high.
    EXPECT_EQ(map.fieldText[0], "99999");
    EXPECT_EQ(map.fieldText[99], "-0123");
    EXPECT_EQ(map.fieldText[99 * 100], "-0999");
    EXPECT_EQ(run.err, "demconv: warning: 4375 cells lie outside the heights a mesh map holds "
                       "(-99.9 m to 9999.9 m) and were clamped to them\n");
}

// Each failure: a message on standard error beginning "demconv:", status 1
// (2 for a misused command line), and nothing left in the folder but the inputs.
TEST(Demconv, FailuresSayWhyExitOneAndLeaveNoFile) {
    const std::string folder = FreshFolder("failures");
    WriteJacksboroGeoTiff(folder + "/dem.tif");
    WriteFile(folder + "/notes.txt", "elevation of the garden: about 12 m\n");
    WriteFile(folder + "/metres.asc",
              "ncols 2\nnrows 2\nxllcorner 500000\nyllcorner 4000000\ncellsize 30\n1 2\n3 4\n");
    XmlTile tile;
    tile.south = 35.7;
    tile.west = 139.7125;
    tile.height = [](int x, int y) { return 10.0 + x + y; };
    const std::string xml = DemXmlText(tile);
    WriteFile(folder + "/cut.xml", xml.substr(0, xml.size() / 2));
    std::string misnested = xml;
    misnested.replace(misnested.find("</gml:high>"), 11, "</gml:low>");
    WriteFile(folder + "/misnested.xml", misnested);
    WriteZip(folder + "/docs.zip", {{"readme.txt", "no elevation here\n"}});
    RasterFixture empty;
    empty.columns = empty.rows = 400;
    empty.hasNoData = true;
    empty.noData = -32768;
    const double transform[6] = {10, 0.001, 0, 1, 0, -0.001};
    std::copy(transform, transform + 6, empty.transform);
    empty.height = [](int, int) { return -32768.0; };
    WriteGeoTiff(folder + "/void.tif", empty);
    const std::vector<std::string> inputs = FolderContents(folder);

    struct Case {
        const char* arguments;
        int status;          // 1 a failure, 2 the command line misused
        const char* message; // the start of standard error
    };
    const Case cases[] = {
        {"notes.txt out.sem", 1,
         "demconv: notes.txt: neither a raster of the formats demconv "
         "reads (see demconv --help) nor a DEM XML file\n"},
        {"metres.asc out.sem", 1, "demconv: metres.asc: has no coordinate system; give it one"},
        {"missing.tif out.sem", 1, "demconv: missing.tif: cannot be opened: No such file"},
        {"cut.xml out.sem", 1, "demconv: cut.xml: corrupt DEM XML: line "},
        {"misnested.xml out.sem", 1,
         "demconv: misnested.xml: corrupt DEM XML: line 21, column 20: mismatched tag\n"},
        {"docs.zip out.sem", 1, "demconv: docs.zip: the ZIP archive holds no DEM XML file\n"},
        {". out.sem", 1, "demconv: .: is a folder: give the files in it"},
        {"/dev/zero out.sem", 1, "demconv: /dev/zero: is a device, not a file\n"},
        {"/vsicurl/http://127.0.0.1:9/dem.tif out.sem", 1,
         "demconv: /vsicurl/http://127.0.0.1:9/dem.tif: GDAL's virtual and network file "
         "systems are not read"},
        {"dem.tif out.sem --center 10,10", 1,
         "demconv: --center 10.000000,10.000000 lies "
         "outside the data"},
        {"dem.tif out.sem --center 10,10 --size 5", 1, "demconv: the window (W 9.9"},
        {"void.tif out.sem", 1, "demconv: the window holds no data\n"},
        {"dem.tif out.sem --size 0.02", 1, "demconv: the window (20 m x 20 m) is too small"},
        {"dem.tif out.sem --cells 79", 2,
         "demconv: --cells 79: needs a whole number from 80 to "
         "320"},
        {"dem.tif out.sem --cells 321", 2, "demconv: --cells 321: needs a whole number"},
        {"dem.tif out.sem --cells 12.5", 2, "demconv: --cells 12.5: needs a whole number"},
        {"dem.tif out.sem --resampling mode", 2, "demconv: --resampling mode: needs average, "},
        {"dem.tif out.sem --center 95,10", 2, "demconv: --center 95,10: needs LAT,LON"},
        {"dem.tif out.sem --size 0", 2, "demconv: --size 0: needs a side in km"},
        {"dem.tif out.sem --bounds -84.4,36.5,-84.3", 2,
         "demconv: --bounds -84.4,36.5,-84.3: "
         "needs W,S,E,N"},
        {"dem.tif out.sem --bounds -84.4,36.6,-84.3,36.5", 2,
         "demconv: --bounds -84.4,36.6,-84.3,36.5: needs -90"},
        {"dem.tif out.sem --bounds -84.4,36.5,-84.1,36.6", 1,
         "demconv: --bounds: the window is "
         "2.41 times as wide"},
        {"dem.tif out.sem --bounds -84.4,36.5,-84.38,36.6", 1,
         "demconv: --bounds: the window is "
         "0.16 times as wide"},
        {"dem.tif out.sem --bounds 1,2,3,4 --size 3", 2,
         "demconv: --bounds chooses the whole "
         "window"},
        {"dem.tif out.sem --cells", 2, "demconv: --cells needs a value"},
        {"dem.tif out.sem --colour", 2, "demconv: unknown option --colour"},
        {"dem.tif", 2, "demconv: needs at least one input and the output file"},
        {"dem.tif void.tif", 2,
         "demconv: void.tif: the output must end in .sem, .mem or .tem; "
         "did you forget the output name?\n"},
        {"dem.tif out.txt", 2, "demconv: out.txt: the output must end in .sem"},
        {"dem.tif missing/out.sem", 1,
         "demconv: cannot write missing/out.sem: No such file or "
         "directory\n"},
        {"dem.tif x.sem/", 2, "demconv: x.sem/: the output must end in"},
        {"dem.tif out.sem out.sem", 2,
         "demconv: out.sem is also an input: did you forget the "
         "output name?\n"},
    };
    for (const Case& c : cases) {
        const CommandResult run = Demconv(folder, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << "\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(FolderContents(folder), inputs) << c.arguments;
    }
    // An output that is an input under another name.
    WriteFile(folder + "/old.sem", "a mesh map\n");
    const CommandResult same = Demconv(folder, "dem.tif ./old.sem old.sem");
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "demconv: old.sem is also an input: did you forget the output name?\n");
    EXPECT_EQ(ReadFile(folder + "/old.sem"), "a mesh map\n");
}

TEST(Demconv, FewerSourceCellsThanTheGridAreUpsampledWithANote) {
    const std::string folder = FreshFolder("upsample");
    WriteJacksboroGeoTiff(folder + "/dem.tif");
    const CommandResult run = Demconv(folder, "dem.tif out.sem --size 10 --quiet");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("demconv: note: the window holds about 135 x 108 source cells, fewer "
                            "than 320 x 320: they are upsampled\n",
                            0),
              0u)
        << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/out.sem"));
    // Fewer along one side only: the note names that side.
    const CommandResult one =
        Demconv(folder, "dem.tif one.sem --bounds -84.4,36.5,-84.12083,36.68 --quiet");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "demconv: note: the window holds about 335 x 216 source cells, fewer than "
                       "320 from north to south: they are upsampled\n");
}

// On a terminal, standard error shows GDAL's progress during the warp, unless
// --quiet; elsewhere it never does (see the tests above). `script` gives the
// run a terminal.
TEST(Demconv, ProgressOnATerminalUnlessQuiet) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no script command";
    }
    const std::string folder = FreshFolder("progress");
    WriteJacksboroGeoTiff(folder + "/dem.tif");
    for (const std::string quiet : {"", " --quiet"}) {
        // Standard output goes to /dev/null: what the terminal shows is standard error.
        const CommandResult run =
            RunCommand("cd '" + folder + "' && script -qec \"'" + DEMCONV_BIN +
                       "' dem.tif out.sem" + quiet + " 2>&1 >/dev/null\" /dev/null");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, quiet.empty() ? "0...10...20...30...40...50...60...70...80...90...100 "
                                           "- done.\r\n"
                                         : "")
            << quiet;
    }
}

// --help lists the options, and the man page has an entry for each.
TEST(Demconv, HelpAndManPageListTheOptions) {
    const CommandResult help = RunCommand(std::string("'") + DEMCONV_BIN + "' --help");
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: demconv INPUT... OUTPUT.sem", 0), 0u) << help.out;
    const std::string page = ReadFile(std::string(TEST_SOURCE_DIR) + "/docs/demconv.1");
    for (const char* option : {"center", "size", "bounds", "cells", "resampling", "quiet"}) {
        EXPECT_NE(help.out.find(std::string("  --") + option), std::string::npos) << option;
        const bool entry =
            page.find(std::string(".BI \\-\\-") + option + " ") != std::string::npos ||
            page.find(std::string(".B \\-\\-") + option + "\n") != std::string::npos;
        EXPECT_TRUE(entry) << option;
    }
}

// An end signal while demconv waits for its input (a FIFO nobody writes):
// nothing is left beside the output and the status is 128 + signal.
TEST(Demconv, SignalsRemoveTheTemporaryOutput) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        const std::string folder = FreshFolder("signal" + std::to_string(signal));
        const std::string fifo = folder + "/stuck.tif";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int child = StartQuietly({DEMCONV_BIN, fifo, folder + "/out.sem"}, "");
        ASSERT_GT(child, 0);
        const int status = SignalOnceFifoIsOpened(child, fifo, signal);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(FolderContents(folder), std::vector<std::string>{"stuck.tif"});
    }
}

} // namespace
