// demconv on FG-GML DEM XML tiles and ZIP archives of them.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

constexpr double Second = 1.0 / 3600.0;

// One tile, cell for cell: the points before startPoint, the データなし points
// and those after the last tuple are no data; heights are rounded to tenths
// half away from zero; the grid's first row is the tile's northern one.
TEST(DemXml, TileHeightsLandOnTheirCells) {
    const std::string folder = FreshFolder("tile");
    XmlTile tile = Dem5aTile();
    tile.startX = 11;
    tile.startY = 3;
    tile.tupleCount = 225 * 140;
    // Heights of k x 0.05 m: every odd k ends in a half tenth.
    auto k = [](int x, int y) { return (x * 7 + y * 13) % 400 - 150; };
    tile.height = [&](int x, int y) { return (x + y) % 37 == 5 ? NAN : k(x, y) * 0.05; };
    WriteFile(folder + "/FG-GML-5339-45-47-DEM5A-20161001.xml", DemXmlText(tile));
    // The western 150 x 150 points.
    const std::string bounds = "139.7125,35.7," + std::to_string(139.7125 + 30 * Second) + "," +
                               std::to_string(35.7 + 30 * Second);
    const CommandResult run = Demconv(folder, "FG-GML-5339-45-47-DEM5A-20161001.xml out.sem "
                                              "--cells 150 --resampling nearest --bounds " +
                                                  bounds);
    ASSERT_EQ(run.status, 0) << run.err;
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    ASSERT_EQ(map.size, 150);
    const long first = 3 * 225 + 11, end = first + 225 * 140;
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            const long index = static_cast<long>(y) * 225 + x;
            int expected = NoDataTenths;
            if (index >= first && index < end && (x + y) % 37 != 5) {
                const int v = k(x, y); // k/2 tenths, halves away from zero
                expected = v % 2 == 0 ? v / 2 : (v + (v > 0 ? 1 : -1)) / 2;
            }
            wrong += map.At(y, x) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(map.lat1, static_cast<int64_t>(35.7 * 3600 + 0.5));
    EXPECT_EQ(map.lon1, static_cast<int64_t>(139.7125 * 3600 + 0.5));
    EXPECT_EQ(map.lon2 - map.lon1, 30);
}

// Two adjacent tiles in a ZIP archive (beside a file that is not a DEM): the
// default window is centred on their seam, and a plane across both comes
// out as one plane, without a gap or a step at the seam; the archive inside
// another one reads the same.
TEST(DemXml, TwoAdjacentTilesInAZipMosaicWithoutASeam) {
    const std::string folder = FreshFolder("archive");
    XmlTile west = Dem5aTile();
    XmlTile east = Dem5aTile();
    east.west = west.west + 45 * Second;
    west.height = [](int x, int y) { return 50.0 + 0.4 * x + 0.3 * y; };
    east.height = [](int x, int y) { return 50.0 + 0.4 * (x + 225) + 0.3 * y; };
    WriteZip(folder + "/FG-GML-5339-45-DEM5A.zip",
             {{"FG-GML-5339-45-DEM5A/FG-GML-5339-45-47-DEM5A-20161001.xml", DemXmlText(west)},
              {"FG-GML-5339-45-DEM5A/FG-GML-5339-45-48-DEM5A-20161001.xml", DemXmlText(east)},
              {"FG-GML-5339-45-DEM5A/readme.txt", "two tiles\n"}});
    const CommandResult run = Demconv(folder, "FG-GML-5339-45-DEM5A.zip out.sem --cells 120");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("source:   FG-GML-5339-45-DEM5A.zip (ZIP archive, 2 DEM XML tiles)\n"),
              std::string::npos)
        << run.out;
    const MeshMap map = ReadMeshMap(folder + "/out.sem");
    ASSERT_EQ(map.size, 120);
    EXPECT_NEAR((map.lon1 + map.lon2) / 2.0, east.west * 3600, 1.0);
    // The square spans the tiles' 30" of latitude, 150 points, and 30" / cos(lat)
    // of longitude: heights rise 0.4 m a point eastwards and 0.3 m a point
    // southwards, so many tenths a cell, everywhere (within GDAL's weighting of
    // the points a cell only partly covers, and the rounding to tenths).
    const double eastwards = 4 * 30 / std::cos((35.7 + 15 * Second) * M_PI / 180) / 0.2 / 120;
    const double southwards = 3 * 150 / 120.0;
    for (int r = 0; r < 120; ++r) {
        for (int c = 0; c + 1 < 120; ++c) {
            ASSERT_NE(map.At(r, c), NoDataTenths) << r << "," << c;
            EXPECT_NEAR(map.At(r, c + 1) - map.At(r, c), eastwards, 1.5) << r << "," << c;
        }
        if (r + 1 < 120) {
            EXPECT_NEAR(map.At(r + 1, 60) - map.At(r, 60), southwards, 1.5) << r;
        }
    }
    // The same archive inside another one, as bulk downloads come.
    WriteZip(folder + "/download.zip", {{"PackDLMap/FG-GML-5339-45-DEM5A.zip",
                                         ReadFile(folder + "/FG-GML-5339-45-DEM5A.zip")}});
    const CommandResult nested = Demconv(folder, "download.zip nested.sem --cells 120");
    ASSERT_EQ(nested.status, 0) << nested.err;
    EXPECT_EQ(ReadFile(folder + "/nested.sem"), ReadFile(folder + "/out.sem"));
}

} // namespace
