// The FG-GML DEM XML reader, and demconv on DEM XML tiles and ZIP archives of them.
#include "importer/dem_xml.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

constexpr double Second = 1.0 / 3600.0;

// A DEM5A tile of mesh 53394547: 225 x 150 points of 0.2" from 35.7 N, 139.7125 E.
XmlTile Dem5aTile() {
    XmlTile tile;
    tile.south = 35.7;
    tile.west = 139.7125;
    tile.height = [](int x, int y) { return 20.0 + 0.5 * x - 0.25 * y; };
    return tile;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DemXml, ReadsTheGridEnvelopeAndTuplesFromTheStartPointOn) {
    XmlTile fixture = Dem5aTile();
    fixture.startX = 7;
    fixture.startY = 2;
    fixture.tupleCount = 225 * 100; // the last points have no tuple
    fixture.height = [](int x, int y) { return x == 30 && y == 40 ? NAN : 100.0 + x + 1000.0 * y; };
    std::vector<DemTile> tiles;
    std::string error;
    ASSERT_EQ(ReadDemXml(DemXmlText(fixture).c_str(), tiles, error), DemXmlResult::Read) << error;
    ASSERT_EQ(tiles.size(), 1u);
    const DemTile& tile = tiles[0];
    EXPECT_EQ(tile.columns, 225);
    EXPECT_EQ(tile.rows, 150);
    EXPECT_DOUBLE_EQ(tile.south, 35.7);
    EXPECT_DOUBLE_EQ(tile.west, 139.7125);
    EXPECT_NEAR(tile.north, 35.7 + 30 * Second, 1e-9);
    EXPECT_NEAR(tile.east, 139.7125 + 45 * Second, 1e-9);
    EXPECT_EQ(tile.crs, "EPSG:6668");
    auto at = [&](int x, int y) { return tile.heights[static_cast<size_t>(y) * 225 + x]; };
    EXPECT_EQ(at(0, 0), DemXmlNoData);
    EXPECT_EQ(at(6, 2), DemXmlNoData);
    EXPECT_EQ(at(7, 2), 107.0 + 2000.0);
    EXPECT_EQ(at(224, 2), 324.0 + 2000.0);
    EXPECT_EQ(at(0, 3), 100.0 + 3000.0);
    EXPECT_EQ(at(30, 40), DemXmlNoData);
    const long last = 2 * 225 + 7 + 225 * 100 - 1;
    EXPECT_NE(at(last % 225, static_cast<int>(last / 225)), DemXmlNoData);
    EXPECT_EQ(at((last + 1) % 225, static_cast<int>((last + 1) / 225)), DemXmlNoData);
    EXPECT_EQ(at(224, 149), DemXmlNoData);
}

TEST(DemXml, RefusesWhatBreaksTheFormatAndSaysWhere) {
    const std::string good = DemXmlText(Dem5aTile());
    struct Case {
        std::string text;
        DemXmlResult result;
        const char* error; // the start of the error
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><VRTDataset/>", DemXmlResult::NotDem, ""},
        {Replaced(good, "<DEM gml:id=\"DEM001\">", "<Other>").substr(0, 0) + "<Dataset/>",
         DemXmlResult::NotDem, ""},
        {Replaced(good, "地表面,20.00", "地表面,twenty"), DemXmlResult::Corrupt,
         "DEM 1: gml:tupleList, tuple 1 \"地表面,twenty\" is not \"type,height\""},
        {Replaced(good, "地表面,20.50", "20.50"), DemXmlResult::Corrupt,
         "DEM 1: gml:tupleList, tuple 2 \"20.50\""},
        {Replaced(good, "地表面,20.00\n", "地表面,20.00\n地表面,1.00\n"), DemXmlResult::Corrupt,
         "DEM 1: gml:tupleList holds more tuples than the grid has points"},
        {Replaced(good, "fguuid:jgd2011.bl", "fguuid:mars.bl"), DemXmlResult::Corrupt,
         "DEM 1: unknown coordinate system srsName \"fguuid:mars.bl\""},
        {Replaced(good, "<gml:startPoint>0 0", "<gml:startPoint>225 0"), DemXmlResult::Corrupt,
         "DEM 1: gml:startPoint \"225 0\" is not a point of the grid"},
        {Replaced(good, "order=\"+x-y\"", "order=\"+y-x\""), DemXmlResult::Corrupt,
         "DEM 1: gml:sequenceRule order \"+y-x\" is not supported"},
        {Replaced(good, "<gml:high>224 149", "<gml:high>99999 99999"), DemXmlResult::Corrupt,
         "DEM 1: a grid of 100000 x 100000 points is empty or too large"},
        {Replaced(good, "<gml:high>224 149", "<gml:high>-1 149"), DemXmlResult::Corrupt,
         "DEM 1: a grid of 0 x 150 points"},
        {Replaced(good, "<gml:lowerCorner>35.7", "<gml:lowerCorner>36.7"), DemXmlResult::Corrupt,
         "DEM 1: the envelope's corners are not"},
        {Replaced(good, "gml:tupleList>", "gml:values>"), DemXmlResult::Corrupt, "Line "},
        {Replaced(Replaced(good, "<gml:tupleList>", ""), "</gml:tupleList>", ""),
         DemXmlResult::Corrupt, "DEM 1: no gml:tupleList"},
        {good.substr(0, 2000), DemXmlResult::Corrupt, "Parse error at EOF"},
    };
    for (const Case& c : cases) {
        std::vector<DemTile> tiles;
        std::string error;
        EXPECT_EQ(ReadDemXml(c.text.c_str(), tiles, error), c.result) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(tiles.empty());
    }
    std::vector<DemTile> tiles;
    std::string error;
    ASSERT_EQ(ReadDemXml(Replaced(good, "jgd2011", "jgd2000").c_str(), tiles, error),
              DemXmlResult::Read);
    EXPECT_EQ(tiles[0].crs, "EPSG:4612");
}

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
