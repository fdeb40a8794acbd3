// The FG-GML DEM XML reader, with no GDAL: the grid, the tuples from the
// start point on, every refusal with where it is, and the limits.
#include "importer/core/dem_tiles.h"
#include "importer/core/dem_xml.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/dem_xml_text.h"

namespace {

// One arc second in degrees. The tile below spans 45 of them for 225 columns and 30 for 150 rows,
// so a cell is 0.2 seconds wide and high.
constexpr double Second = 1.0 / 3600.0;

// A count of zero or less gives an empty string.
std::string Repeated(const std::string& text, long count) {
    std::string all;
    for (long i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// The part of text from the first `from` up to and with the first `to` after it.
std::string Cut(const std::string& text, const std::string& from, const std::string& to) {
    // Both strings must be present, with `to` after the start of `from`: when `from` is missing, a
    // is npos and substr throws std::out_of_range.
    const size_t a = text.find(from);
    const size_t b = text.find(to, a);
    return text.substr(a, b + to.size() - a);
}

// Changes the first occurrence only, which the cases below depend on. A missing `from` fails the
// test but still returns the text unchanged, so the caller runs on with the unaltered document.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DemXml, ReadsTheGridEnvelopeAndTuplesFromTheStartPointOn) {
    XmlTile fixture = Dem5aTile();
    // The first tuple belongs to column 7 of row 2, point 2 * 225 + 7 = 457 counting along the
    // rows; the 457 points before it get no tuple.
    fixture.startX = 7;
    fixture.startY = 2;
    fixture.tupleCount = 225 * 100; // the last points have no tuple
    // With x below 225, no two points share a height, so a tuple put in the wrong cell shows up as
    // a wrong value.
    fixture.height = [](int x, int y) { return x == 30 && y == 40 ? NAN : 100.0 + x + 1000.0 * y; };
    std::vector<DemTile> tiles;
    std::string error;
    DemXmlBudget budget;
    const std::string text = DemXmlText(fixture);
    ASSERT_EQ(ReadDemXml(text.data(), text.size(), tiles, error, budget), DemXmlResult::Read)
        << error;
    // The budget is charged for all 33750 points of the grid, not for the 22500 tuples present.
    EXPECT_EQ(budget.pointsLeft, MaxDemPointsInAll - 225 * 150);
    ASSERT_EQ(tiles.size(), 1u);
    const DemTile& tile = tiles[0];
    EXPECT_EQ(tile.columns, 225);
    EXPECT_EQ(tile.rows, 150);
    EXPECT_DOUBLE_EQ(tile.south, 35.7);
    EXPECT_DOUBLE_EQ(tile.west, 139.7125);
    EXPECT_NEAR(tile.north, 35.7 + 30 * Second, 1e-9);
    EXPECT_NEAR(tile.east, 139.7125 + 45 * Second, 1e-9);
    EXPECT_EQ(tile.crs, "EPSG:6668");
    EXPECT_EQ(tile.start, 2 * 225 + 7);
    EXPECT_EQ(tile.tuples.size(), 225u * 100);
    const std::vector<double> grid = TileGrid(tile);
    // The grid is row by row, 225 values to a row, with row 0 first.
    auto at = [&](int x, int y) { return grid[static_cast<size_t>(y) * 225 + x]; };
    EXPECT_EQ(at(0, 0), DemXmlNoData);
    EXPECT_EQ(at(6, 2), DemXmlNoData);
    EXPECT_EQ(at(7, 2), 107.0 + 2000.0);
    // The last column of row 2 is followed by the first column of row 3: the tuples wrap at the
    // row's end and do not return to column 7.
    EXPECT_EQ(at(224, 2), 324.0 + 2000.0);
    EXPECT_EQ(at(0, 3), 100.0 + 3000.0);
    // Point 40 * 225 + 30 = 9030 lies well inside the run of tuples, so its no-data value comes
    // from the NAN height and not from a missing tuple.
    EXPECT_EQ(at(30, 40), DemXmlNoData);
    // 457 + 22500 - 1 = 22956, which is column 6 of row 102. Column 7 of that row is the first
    // point after the tuples end.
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
    // Each text breaks one thing in a good tile. The high corner is inclusive, so "224 149" means
    // 225 x 150 points and a high of -1 gives 0 columns. The good tile has a tuple for every
    // point, so a single extra one is too many. Renaming "gml:tupleList>" touches only the opening
    // tag, which leaves the closing one mismatched. In the last case the root element takes the
    // count to 100001, one past the limit.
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
        {Replaced(good, "gml:tupleList>", "gml:values>"), DemXmlResult::Corrupt,
         "line 33781, column 3: mismatched tag"},
        {Replaced(Replaced(good, "<gml:tupleList>", ""), "</gml:tupleList>", ""),
         DemXmlResult::Corrupt, "DEM 1: no gml:tupleList"},
        {good.substr(0, 2000), DemXmlResult::Corrupt, "line 88, column 8: no element found"},
        {good.substr(0, good.size() - 12), DemXmlResult::Corrupt,
         "line 33791, column 7: no element found"},
        // The limits, met before anything large is made: a grid larger than
        // any real tile, elements by the hundred thousand, tiles whose
        // points add up past what one run takes.
        {Replaced(good, "<gml:high>224 149", "<gml:high>2047 2048"), DemXmlResult::Corrupt,
         "DEM 1: a grid of 2048 x 2049 points is empty or too large"},
        {"<Dataset>" + Repeated("<a/>", MaxDemXmlElements) + "</Dataset>", DemXmlResult::TooLarge,
         "more than 100000 XML elements"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so the checks on tiles and budget see the effect of this text
        // alone.
        std::vector<DemTile> tiles;
        std::string error;
        DemXmlBudget budget;
        EXPECT_EQ(ReadDemXml(c.text.data(), c.text.size(), tiles, error, budget), c.result)
            << c.error;
        // rfind from position 0 can only match at the very start, so this tests that the error
        // begins with the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused document must hand over no tile and use up none of the budget.
        EXPECT_TRUE(tiles.empty());
        EXPECT_EQ(budget.pointsLeft, MaxDemPointsInAll) << c.error;
    }
    std::vector<DemTile> tiles;
    std::string error;
    DemXmlBudget budget;
    // The older datum's name is accepted too, and maps to a different EPSG code from the 6668 of
    // jgd2011.
    const std::string jgd2000 = Replaced(good, "jgd2011", "jgd2000");
    ASSERT_EQ(ReadDemXml(jgd2000.data(), jgd2000.size(), tiles, error, budget), DemXmlResult::Read);
    EXPECT_EQ(tiles[0].crs, "EPSG:4612");

    // Tiles past the points one run takes: the budget stays as it was.
    const std::string three = Replaced(
        good, "<DEM ", Cut(good, "<DEM ", "</DEM>") + Cut(good, "<DEM ", "</DEM>") + "<DEM ");
    // Two copies put before the original make three tiles, 101250 points, against a budget of
    // 101249. The first two would fit, so the unchanged budget below shows that a refusal part of
    // the way through charges nothing.
    budget.pointsLeft = 3 * 225 * 150 - 1;
    EXPECT_EQ(ReadDemXml(three.data(), three.size(), tiles, error, budget), DemXmlResult::TooLarge);
    EXPECT_EQ(error.rfind("the DEM tiles hold more than 160000000 points in all", 0), 0u) << error;
    EXPECT_EQ(budget.pointsLeft, 3 * 225 * 150 - 1);
    // The vector still held the jgd2000 tile from the read above, so a refused read must also drop
    // what the caller passed in.
    EXPECT_TRUE(tiles.empty());
}

// The tuples arrive in pieces as expat hands them over: a tuple cut by a
// comment and one split over character references still read whole; a
// tuple list and a start point after it in any order of the parts.
TEST(DemXml, TuplesCutIntoPiecesAndPartsInAnotherOrderReadAlike) {
    const std::string good = DemXmlText(Dem5aTile());
    std::vector<DemTile> expected;
    std::string error;
    DemXmlBudget budget;
    ASSERT_EQ(ReadDemXml(good.data(), good.size(), expected, error, budget), DemXmlResult::Read);
    // The comment splits the second tuple's text into "地表面,20" and ".50"; the references spell out
    // 地 and the digit 0. Parsed piece by piece, neither would give the single tuple 地表面,20.50. The
    // third variant wraps the grid's low corner in CDATA, which must read as plain text.
    const std::string variants[] = {
        Replaced(good, "地表面,20.50", "地表面,20<!-- cut -->.50"),
        Replaced(good, "地表面,20.50", "&#x5730;表面,2&#48;.50"),
        Replaced(good, "<gml:GridEnvelope>\n<gml:low>0 0</gml:low>",
                 "<gml:GridEnvelope>\n<gml:low><![CDATA[0 0]]></gml:low>"),
    };
    // The budget is shared with the first read and goes down each time; four reads take 135000
    // points, far below the limit.
    for (const std::string& text : variants) {
        std::vector<DemTile> tiles;
        ASSERT_EQ(ReadDemXml(text.data(), text.size(), tiles, error, budget), DemXmlResult::Read)
            << error;
        ASSERT_EQ(tiles.size(), 1u);
        // The whole tuple list is compared, so an extra, lost or shifted tuple after the cut fails
        // as well.
        EXPECT_EQ(tiles[0].tuples, expected[0].tuples);
    }
}

} // namespace
