// What each raster is warped as and what an import tells, with no GDAL: the
// plan from a raster's facts (its system, its band's values in metres, a
// view where they differ), the parts of a system's WKT the page needs, the
// tiles joined, the notes and the summary.
#include "importer/core/source_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importer/core/crs_wkt.h"
#include "importer/core/dem_tiles.h"
#include "importer/core/import_report.h"

namespace {

// Each rule gets plain facts, text or tiles and is compared with a result written out in full or
// by its start. The raster below is the baseline of the plan tests: every case copies it and
// changes a few facts, so a different plan can be traced to them. WKT strings are built up from
// nested parts, so that each part can be asked for again. Tiles are made on a grid of 0.2 seconds,
// then grouped, cut into rectangles and spread over a full grid. The last test covers the lines an
// import prints.
RasterFacts Jacksboro() {
    RasterFacts facts;
    facts.columns = 403;
    facts.rows = 344;
    facts.bands = 1;
    facts.hasTransform = true;
    // In GDAL's order: west edge, degrees per column, 0, north edge, 0, degrees per row. The last
    // is negative because rows run southwards. A cell is 1/1200 degree, or 3 seconds, so 403
    // columns reach from -84.41375 to about -84.07792.
    const double t[6] = {-84.41375, 1 / 1200.0, 0, 36.73292, 0, -1 / 1200.0};
    std::copy(t, t + 6, facts.transform);
    facts.hasCrs = true;
    return facts;
}

TEST(SourceRules, ThePlanOfARasterFromItsFacts) {
    struct Case {
        const char* what;
        RasterFacts facts;
        CrsChoice crs;
        bool view;
        double ratio, offset;
        const char* note; // the start of the one note, or ""
    };
    std::vector<Case> cases;
    cases.push_back({"as it is", Jacksboro(), CrsChoice::Own, false, 1, 0, ""});
    // The baseline's corner and cell size stay within the range of latitudes and longitudes, which
    // is what allows WGS 84 to be assumed.
    RasterFacts none = Jacksboro();
    none.hasCrs = false;
    cases.push_back({"no system, in degrees", none, CrsChoice::Wgs84, true, 1, 0,
                     "note: dem has no coordinate system; its coordinates look like degrees, "
                     "so they are taken as WGS 84 latitude and longitude"});
    RasterFacts compound = Jacksboro();
    compound.compound = true;
    // The band names no unit of its own, so the vertical system's factor becomes the ratio.
    compound.verticalMetres = 0.3048;
    cases.push_back({"compound, heights in the vertical system's feet", compound,
                     CrsChoice::Horizontal, true, 0.3048, 0, ""});
    RasterFacts threeD = Jacksboro();
    threeD.axes = 3;
    cases.push_back({"3-D", threeD, CrsChoice::TwoD, true, 1, 0, ""});
    // The unit multiplies both parts: 2 * 1200/3937 is about 0.6096 and 100 * 1200/3937 about
    // 30.48 m.
    RasterFacts scaled = Jacksboro();
    scaled.hasScale = scaled.hasOffset = true;
    scaled.scale = 2;
    scaled.offset = 100;
    scaled.unit = "US survey foot";
    cases.push_back({"scale, offset, US feet", scaled, CrsChoice::Own, true, 2 * 1200 / 3937.0,
                     100 * 1200 / 3937.0, ""});
    // Copied from the compound case, so the vertical factor 0.3048 is still set. The expected
    // ratio of 1 shows that it is not used once the band names a unit, even an unknown one.
    RasterFacts furlongs = compound;
    furlongs.unit = "furlong";
    cases.push_back({"an unknown unit wins over the vertical system's", furlongs,
                     CrsChoice::Horizontal, true, 1, 0,
                     "note: dem: the heights' unit \"furlong\" is none demconv knows (metre, "
                     "foot, US survey foot): taken as metres"});
    RasterFacts bands = Jacksboro();
    // Heights and system stay as they are; the extra bands alone call for a view.
    bands.bands = 3;
    cases.push_back({"band 1 of three", bands, CrsChoice::Own, true, 1, 0, ""});
    for (const Case& c : cases) {
        // Names the case in any failure below, including the assertions that end the whole test.
        SCOPED_TRACE(c.what);
        SourcePlan plan;
        std::string error;
        ASSERT_TRUE(PlanSource("dem", c.facts, plan, error)) << error;
        EXPECT_EQ(plan.crs, c.crs);
        EXPECT_EQ(plan.view, c.view);
        EXPECT_DOUBLE_EQ(plan.viewRatio, c.ratio);
        EXPECT_DOUBLE_EQ(plan.viewOffset, c.offset);
        // An assertion rather than an expectation, because notes[0] is read next and must exist.
        ASSERT_EQ(plan.notes.size(), *c.note == '\0' ? 0u : 1u);
        if (*c.note != '\0') {
            EXPECT_EQ(plan.notes[0], c.note);
        }
    }
    struct Refusal {
        RasterFacts facts;
        const char* error;
    };
    RasterFacts noBand = Jacksboro(), placed = Jacksboro(), metres = Jacksboro();
    noBand.bands = 0;
    placed.hasTransform = false;
    metres.hasCrs = false;
    // A west edge of 500000 cannot be a longitude, so here the missing system is refused instead
    // of being taken as WGS 84.
    metres.transform[0] = 500000; // UTM metres
    const Refusal refusals[] = {
        {noBand, "dem: holds no raster band"},
        {placed, "dem: has no georeferencing; give it a world file"},
        {metres, "dem: has no coordinate system; give it one (gdal_translate -a_srs)"},
    };
    for (const Refusal& r : refusals) {
        SourcePlan plan;
        std::string error;
        EXPECT_FALSE(PlanSource("dem", r.facts, plan, error));
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
}

TEST(SourceRules, TheWktPartsThePageNeeds) {
    const std::string geog = "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID["
                             "\"GRS 1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT["
                             "\"degree\",0.0174532925199433],AXIS[\"Latitude\",NORTH],AXIS["
                             "\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4269\"]]";
    // The name holds doubled quotes and a pair of brackets. Text in quotes must not count as
    // structure, or the end of the system would be found in the wrong place.
    const std::string proj = "PROJCS[\"NAD83 / UTM zone 16N \"\"quoted\"\" [x]\"," + geog +
                             ",PROJECTION[\"Transverse_Mercator\"],PARAMETER["
                             "\"central_meridian\",-87],UNIT[\"metre\",1]]";
    const std::string vert = "VERT_CS[\"NAVD88 height (ftUS)\",VERT_DATUM[\"North American "
                             "Vertical Datum 1988\",2005],UNIT[\"US survey foot\","
                             "0.304800609601219],AXIS[\"Gravity-related height\",UP]]";
    // Line breaks and blanks stand between the parts, and the horizontal part must come back
    // without them, equal to proj to the letter.
    const std::string compound = "COMPD_CS[\"NAD83 + NAVD88\",\n  " + proj + ",\n  " + vert + "]";
    EXPECT_TRUE(WktIsCompound(compound));
    EXPECT_FALSE(WktIsCompound(proj));
    EXPECT_EQ(WktHorizontal(compound), proj);
    EXPECT_EQ(WktHorizontal(proj), proj);
    EXPECT_EQ(WktGeographic(compound), geog);
    EXPECT_EQ(WktGeographic(proj), geog);
    EXPECT_EQ(WktGeographic(geog), geog);
    // The whole text has three UNIT entries: degree, metre and foot. Only the one inside the
    // vertical system may be read.
    EXPECT_DOUBLE_EQ(WktVerticalMetres(compound), 0.304800609601219);
    // 0 stands for no vertical system, so it must not be used as a factor.
    EXPECT_EQ(WktVerticalMetres(proj), 0.0);
    // Cutting the last bracket leaves the GEOGCS inside proj complete, yet the answer is empty:
    // text that does not balance is refused as a whole.
    for (const std::string& broken :
         {std::string(""), std::string("EPSG:4326"), proj.substr(0, proj.size() - 1),
          std::string("GEOCCS[\"x\"]")}) {
        EXPECT_EQ(WktGeographic(broken), "") << broken;
    }
}

DemTile Tile(double west, int columns, const char* crs) {
    DemTile tile;
    tile.columns = columns;
    tile.rows = 150;
    tile.south = 35.7;
    // Cells are 0.2 seconds: 150 rows make 30 seconds of latitude, and 225 columns make 45
    // seconds, the 0.0125 degrees between the western edges in the next test.
    tile.north = 35.7 + 150 * 0.2 / 3600;
    tile.west = west;
    tile.east = west + columns * 0.2 / 3600;
    tile.crs = crs;
    return tile;
}

TEST(SourceRules, TilesOfOneSystemAndCellSizeAreJoinedInInputOrder) {
    std::vector<DemTile> tiles = {Tile(139.7125, 225, "EPSG:6668"), Tile(139.725, 225, "EPSG:4612"),
                                  Tile(139.7375, 225, "EPSG:6668"), Tile(139.75, 45, "EPSG:6668"),
                                  Tile(139.7625, 225, "EPSG:4612")};
    tiles[3].east = tiles[3].west + 45 / 3600.0; // cells of 1", not 0.2"
    // The numbers are indexes into the input. Groups appear in the order of their first tile, and
    // tiles 0 and 2 are joined although they do not touch. Tile 3 shares their system but stays
    // alone because of its cell size.
    EXPECT_EQ(TileGroups(tiles), (std::vector<std::vector<size_t>>{{0, 2}, {1, 4}, {3}}));
}

TEST(SourceRules, ATilesTuplesFillAtMostThreeRectanglesOfItsGrid) {
    struct Case {
        long start, count;
        std::vector<std::vector<int>> pieces; // column, row, columns, rows, first
    };
    // The grid has 10 columns and 5 rows, and start is the cell of the first tuple, counted row by
    // row. With start 3 and 44 tuples, 7 fill the rest of row 0, 30 fill rows 1 to 3, and the last
    // 7 begin row 4 at tuple 37. A part that would be empty gives no piece, so tuples that begin
    // and end on row edges need just one.
    const Case cases[] = {
        {0, 0, {}},
        {0, 50, {{0, 0, 10, 5, 0}}},
        {13, 4, {{3, 1, 4, 1, 0}}},
        {5, 10, {{5, 0, 5, 1, 0}, {0, 1, 5, 1, 5}}},
        {10, 30, {{0, 1, 10, 3, 0}}},
        {3, 44, {{3, 0, 7, 1, 0}, {0, 1, 10, 3, 7}, {0, 4, 7, 1, 37}}},
    };
    for (const Case& c : cases) {
        DemTile tile = Tile(139.7125, 10, "EPSG:6668");
        tile.rows = 5;
        tile.start = c.start;
        for (long i = 0; i < c.count; ++i) {
            // Each tuple's value is its own index, so a misplaced one shows up in the grid below.
            tile.tuples.push_back(static_cast<double>(i));
        }
        std::vector<std::vector<int>> pieces;
        for (const TilePiece& p : TilePieces(tile)) {
            pieces.push_back({p.column, p.row, p.columns, p.rows, static_cast<int>(p.first)});
        }
        EXPECT_EQ(pieces, c.pieces) << c.start << " " << c.count;
        const std::vector<double> grid = TileGrid(tile);
        ASSERT_EQ(grid.size(), 50u);
        for (long i = 0; i < 50; ++i) {
            const bool tuple = i >= c.start && i < c.start + c.count;
            // Cells before the first tuple and after the last hold the no-data value; with no
            // tuples that is all 50.
            EXPECT_EQ(grid[static_cast<size_t>(i)], tuple ? i - c.start : DemXmlNoData);
        }
    }
}

TEST(ImportReport, NotesAndTheSummaryAsDemconvPrintsThem) {
    const GeoWindow window{36.454747, -84.41375, 36.724417, -84.07792};
    DataExtent extent;
    extent.cellLon = extent.cellLat = 1 / 1200.0;
    EXPECT_EQ(UpsamplingNote(window, extent, 320), "");
    // 0.26967 degrees of latitude * 1200 is about 324 cells, fewer than 400, while the 403 across
    // are enough, so only north to south is named.
    EXPECT_EQ(UpsamplingNote(window, extent, 400),
              "note: the window holds about 403 x 324 source cells, fewer than 400 from north to "
              "south: they are upsampled");
    // Halving the cell height doubles the rows to about 647, so at 500 only the columns fall
    // short, and at 700 both do.
    extent.cellLat = 1 / 2400.0;
    EXPECT_EQ(UpsamplingNote(window, extent, 500),
              "note: the window holds about 403 x 647 source cells, fewer than 500 from west to "
              "east: they are upsampled");
    EXPECT_NE(UpsamplingNote(window, extent, 700).find("fewer than 700 x 700"), std::string::npos);
    EXPECT_EQ(ClampingWarning(0), "");
    EXPECT_EQ(ClampingWarning(12), "warning: 12 cells lie outside the heights a mesh map holds "
                                   "(-99.9 m to 9999.9 m) and were clamped to them");
    // The count of clamped cells is left at its initial value, which the summary prints as 0.
    MeshMapCounts counts;
    counts.noData = 7;
    counts.lowest = 247.94;
    counts.highest = 1071.56;
    // Only the first source carries the label; the next is indented to line up with it. Angles are
    // rounded to tenths of a second: 0.41375 degrees is 24.825 minutes, or 24'49.5".
    EXPECT_EQ(SummaryLines({"a.tif (GTiff)", "b.hgt (SRTMHGT)"}, window, 320, counts, "out.sem"),
              (std::vector<std::string>{
                  "source:   a.tif (GTiff)",
                  "          b.hgt (SRTMHGT)",
                  "window:   36°27'17.1\" N 84°24'49.5\" W (south-west) to 36°43'27.9\" N "
                  "84°04'40.5\" W (north-east)",
                  "cells:    320 x 320",
                  "spacing:  93.6 m north-south, 93.6 m east-west",
                  "heights:  247.9 m to 1071.6 m",
                  "no data:  7 cells",
                  "clamped:  0 cells",
                  "written:  out.sem",
              }));
    // A longitude past 180 is brought back by a full turn before it is printed: 180.1 - 360 =
    // -179.9, which is 179°54' W.
    EXPECT_EQ(CornerText(-16.25, 180.1), "16°15'00.0\" S 179°54'00.0\" W");
}

} // namespace
