// demconv against gdalwarp on the same window, size and resampling (with
// -wo INIT_DEST=NO_DATA), on inputs made here from the Jacksboro heights and
// made-up grids: a window far larger than the data, a sliver at its edge, a
// mosaic of four tiles of mixed band types (one in UTM, one at half the
// resolution), an SRTM tile partly outside, two tiles split at 180 degrees,
// a band in feet and one with a scale and an offset, a southern raster and a
// compound coordinate system. Every height equal in tenths on at least
// 99.9 % of the cells and the no-data masks identical, or the refusal.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

constexpr int Cells = 160;

// The tenths demconv writes for a height in metres (rounded half away from
// zero, a millionth of a tenth counting as the half; clamped to the fields).
int Tenths(double metres) {
    const double t = metres * 10.0;
    const double rounded = std::round(t + std::copysign(1e-6, t));
    return rounded < -999 ? -999 : rounded > 99999 ? 99999 : static_cast<int>(rounded);
}

// A part of the Jacksboro heights (rows from the north, columns from the
// west) as a raster fixture in its own degrees.
RasterFixture JacksboroPart(const std::vector<int16_t>& heights, int row0, int column0, int rows,
                            int columns) {
    RasterFixture fixture;
    fixture.rows = rows;
    fixture.columns = columns;
    const double north = JacksboroSouth + JacksboroRows * JacksboroCell;
    const double transform[6] = {JacksboroWest + column0 * JacksboroCell,
                                 JacksboroCell,
                                 0,
                                 north - row0 * JacksboroCell,
                                 0,
                                 -JacksboroCell};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [&heights, row0, column0](int r, int c) {
        return static_cast<double>(
            heights[static_cast<size_t>(r + row0) * JacksboroColumns + c + column0]);
    };
    return fixture;
}

// Ridges and valleys of a made-up grid, in metres.
double Ridges(int r, int c) {
    return 800 + 300 * std::sin(r / 97.0) * std::cos(c / 131.0) + 0.37 * ((r * 7 + c * 3) % 11);
}

void RunTool(const std::string& command) {
    const CommandResult run = RunCommand(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
}

struct Case {
    const char* name;
    std::string inputs; // file names in the folder
    double w, s, e, n;  // the window
    const char* tSrs;   // gdalwarp's -t_srs: the first input's geographic system
    double scale = 1.0; // the metres of gdalwarp's values: value x scale + offset
    double offset = 0.0;
    const char* refusal = nullptr; // demconv's message instead of a file
};

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

TEST(GdalwarpMatch, EveryHeightAndTheNoDataMaskAsGdalwarpGivesThem) {
    const std::string folder = FreshFolder("gdalwarp");
    const std::vector<int16_t> heights = JacksboroHeights();
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    const std::string cd = "cd '" + folder + "' && ";

    // Four tiles overlapping by 10 points, each of another band type: the
    // north-west Int16, the north-east Float32, the south-west UInt16 at half
    // the resolution, the south-east Float64 in UTM zone 16.
    const int half = JacksboroRows / 2, middle = JacksboroColumns / 2;
    WriteGeoTiff(folder + "/nw.tif", JacksboroPart(heights, 0, 0, half + 10, middle + 10));
    RasterFixture ne =
        JacksboroPart(heights, 0, middle - 10, half + 10, JacksboroColumns - middle + 10);
    ne.type = "Float32";
    WriteGeoTiff(folder + "/ne.tif", ne);
    WriteGeoTiff(folder + "/sw-full.tif",
                 JacksboroPart(heights, half - 10, 0, JacksboroRows - half + 10, middle + 10));
    RunTool(cd + "gdal_translate -q -ot UInt16 -outsize 50% 50% -r average sw-full.tif sw.tif");
    WriteGeoTiff(folder + "/se-geo.tif",
                 JacksboroPart(heights, half - 10, middle - 10, JacksboroRows - half + 10,
                               JacksboroColumns - middle + 10));
    RunTool(cd + "gdalwarp -q -t_srs EPSG:32616 -tr 90 90 -ot Float64 se-geo.tif se.tif");

    // An SRTM 3" tile, a window across its north edge.
    {
        std::string words;
        for (int r = 0; r < 1201; ++r) {
            for (int c = 0; c < 1201; ++c) {
                const int h = static_cast<int>(Ridges(r, c));
                words += static_cast<char>((h >> 8) & 0xFF);
                words += static_cast<char>(h & 0xFF);
            }
        }
        WriteFile(folder + "/N36W085.hgt", words);
    }
    // Two tiles either side of the date line, 0.5 degrees of 6" each.
    for (const bool east : {true, false}) {
        RasterFixture tile;
        tile.columns = tile.rows = 300;
        tile.type = "Float32";
        const double transform[6] = {east ? 179.5 : -180.0, 1.0 / 600, 0, -16.0, 0, -1.0 / 600};
        std::copy(transform, transform + 6, tile.transform);
        tile.height = [east](int r, int c) { return Ridges(r, c + (east ? 0 : 300)); };
        WriteGeoTiff(folder + (east ? "/east-of-180.tif" : "/west-of-180.tif"), tile);
    }
    // The heights in feet, and as (value x 2 + 100) m.
    RasterFixture feet = JacksboroPart(heights, 0, 0, JacksboroRows, JacksboroColumns);
    feet.type = "Float32";
    feet.unit = "ft";
    const auto inMetres = feet.height;
    feet.height = [inMetres](int r, int c) { return inMetres(r, c) / 0.3048; };
    WriteGeoTiff(folder + "/feet.tif", feet);
    RasterFixture scaled = JacksboroPart(heights, 0, 0, JacksboroRows, JacksboroColumns);
    scaled.type = "Float32";
    scaled.scale = 2.0;
    scaled.offset = 100.0;
    scaled.height = [inMetres](int r, int c) { return (inMetres(r, c) - 100.0) / 2.0; };
    WriteGeoTiff(folder + "/scaled.tif", scaled);
    // South of the equator, and in NAD83 with NAVD88 heights.
    RasterFixture south = JacksboroPart(heights, 0, 0, JacksboroRows, JacksboroColumns);
    south.transform[0] = 151.0;
    south.transform[3] = -33.6;
    WriteGeoTiff(folder + "/south.tif", south);
    RasterFixture compound = JacksboroPart(heights, 0, 0, JacksboroRows, JacksboroColumns);
    compound.crs = "EPSG:4269+5703";
    WriteGeoTiff(folder + "/compound.tif", compound);

    const double east = JacksboroWest + JacksboroColumns * JacksboroCell;
    const Case cases[] = {
        {"far larger", "jacksboro.tif", -85.0, 36.0, -83.5, 37.2, "EPSG:4326"},
        {"sliver", "jacksboro.tif", east - 0.2 * JacksboroCell, 36.5, east + 0.2, 36.66,
         "EPSG:4326"},
        {"touching", "jacksboro.tif", east, 36.5, east + 0.2, 36.66, "EPSG:4326", 1, 0,
         "demconv: the window holds no data\n"},
        {"mosaic", "nw.tif ne.tif sw.tif se.tif", -84.35, 36.5, -84.15, 36.66, "EPSG:4326"},
        {"srtm partly outside", "N36W085.hgt", -84.6, 36.9, -84.35, 37.1, "EPSG:4326"},
        {"split at 180", "east-of-180.tif west-of-180.tif", 179.8, -16.4, 180.2, -16.1,
         "EPSG:4326"},
        {"feet", "feet.tif", -84.4, 36.47, -84.1, 36.7, "EPSG:4326", 0.3048, 0},
        {"scale and offset", "scaled.tif", -84.4, 36.47, -84.1, 36.7, "EPSG:4326", 2, 100},
        {"southern", "south.tif", 151.02, -33.85, 151.3, -33.62, "EPSG:4326"},
        {"compound", "compound.tif", -84.4, 36.47, -84.1, 36.7, "EPSG:4269"},
    };
    for (const Case& c : cases) {
        for (const char* resampling : {"average", "bilinear", "cubic", "nearest"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + resampling);
            const std::string box =
                Number(c.w) + "," + Number(c.s) + "," + Number(c.e) + "," + Number(c.n);
            const CommandResult run =
                Demconv(folder, c.inputs + " out.sem --quiet --cells " + std::to_string(Cells) +
                                    " --resampling " + resampling + " --bounds " + box);
            std::remove((folder + "/warped.tif").c_str());
            RunTool(cd + "gdalwarp -q -t_srs " + c.tSrs + " -te " + Number(c.w) + " " +
                    Number(c.s) + " " + Number(c.e) + " " + Number(c.n) + " -ts " +
                    std::to_string(Cells) + " " + std::to_string(Cells) + " -r " + resampling +
                    " -ot Float64 -dstnodata nan -wo INIT_DEST=NO_DATA " + c.inputs +
                    " warped.tif");
            int columns = 0, rows = 0;
            const std::vector<double> warped = ReadRaster(folder + "/warped.tif", columns, rows);
            ASSERT_EQ(columns, Cells);
            if (c.refusal != nullptr) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err.rfind(c.refusal, 0), 0u) << run.err;
                for (double v : warped) {
                    ASSERT_TRUE(std::isnan(v)) << "gdalwarp found data where demconv refuses";
                }
                continue;
            }
            int withData = 0;
            for (double v : warped) {
                withData += !std::isnan(v);
            }
            if (withData == 0) {
                // The sliver's cells under bilinear and cubic: no source
                // point around them.
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "demconv: the window holds no data\n");
                continue;
            }
            ASSERT_EQ(run.status, 0) << run.err;
            const MeshMap map = ReadMeshMap(folder + "/out.sem");
            ASSERT_EQ(map.size, Cells);
            int equal = 0, maskDiffers = 0;
            for (size_t i = 0; i < warped.size(); ++i) {
                const bool none = std::isnan(warped[i]);
                if (none != (map.tenths[i] == NoDataTenths)) {
                    ++maskDiffers;
                } else if (none || map.tenths[i] == Tenths(warped[i] * c.scale + c.offset)) {
                    ++equal;
                }
            }
            EXPECT_EQ(maskDiffers, 0);
            EXPECT_GE(equal, 0.999 * Cells * Cells) << equal << " of " << Cells * Cells;
        }
    }
    // Across the date line, either spelling of the centre names one window,
    // and the default window of the two tiles is their whole square.
    const std::string split = "east-of-180.tif west-of-180.tif ";
    ASSERT_EQ(Demconv(folder, split + "a.sem --quiet --center -16.25,180.1 --size 20").status, 0);
    ASSERT_EQ(Demconv(folder, split + "b.sem --quiet --center -16.25,-179.9 --size 20").status, 0);
    EXPECT_EQ(ReadFile(folder + "/a.sem"), ReadFile(folder + "/b.sem"));
    const CommandResult whole = Demconv(folder, split + "c.sem --quiet");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const MeshMap map = ReadMeshMap(folder + "/c.sem");
    EXPECT_EQ(map.lat2 - map.lat1, 1800);
    EXPECT_NEAR((map.lon1 + map.lon2) / 2.0, 180 * 3600, 1);
    int noData = 0;
    for (int tenths : map.tenths) {
        noData += tenths == NoDataTenths;
    }
    EXPECT_EQ(noData, 0);
}

} // namespace
