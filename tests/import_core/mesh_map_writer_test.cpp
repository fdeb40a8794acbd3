// The mesh map file of the import core, with no GDAL: the corners in the
// header across Greenwich, the date line and the equator; the fields with
// their clamping; and the page's entry from the bytes of a warped grid.
#include "importer/core/mesh_map_writer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importer/core/page_import.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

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
        // Across the date line, in either spelling of the west edge.
        {{-17.0, 179.9, -16.8, -179.9 + 360}, "-1700001795400-1712001800600"},
        {{-17.0, -180.1, -16.8, -179.9}, "-1700001795400-1712001800600"},
        // South of the equator: -33 52'10" is -34 degrees plus 7'50".
        {{-33.869444, 151.2, -33.7, 151.4}, "-3407501511200-3418001512400"},
    };
    for (const Case& c : cases) {
        const std::string header = MeshMapHeaderOf(c.window, 320);
        ASSERT_EQ(header.size(), 1009u);
        EXPECT_EQ(header.substr(29, 28), c.corners);
    }
}

// No data, the rounding to tenths, the clamping at both ends (huge and
// infinite heights too) and the counts over the cells with data.
TEST(MeshMapWriter, FieldsRoundClampAndCountOverTheCellsWithData) {
    const GeoWindow window{35.0, 139.0, 35.1, 139.1};
    std::vector<double> heights(80 * 80, NaN);
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {12.34, 12.35, -0.05, -120.0, 1e300, inf, -inf, -1e300, 10000.0};
    std::copy(std::begin(values), std::end(values), heights.begin());
    MeshMapCounts counts;
    const std::string text = MeshMapText(window, 80, heights, counts);
    const size_t first = 1009 + 2 + 9;
    EXPECT_EQ(text.substr(first, 5 * 10), "0012300124-0001-09999999999999-0999-099999999-9999");
    EXPECT_EQ(counts.noData, 80 * 80 - 9);
    EXPECT_EQ(counts.clamped, 6);
    EXPECT_EQ(counts.lowest, -inf);
    EXPECT_EQ(counts.highest, inf);
    EXPECT_EQ(text.size(), 1009u + 80 * (2 + 9 + 5 * 80) + 2);
    EXPECT_EQ(text.substr(1009, 11), "\r\n000100001");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    std::string file, error;
    std::vector<double> empty(80 * 80, NaN);
    EXPECT_FALSE(MeshMapOfHeights(window, 80, empty, file, counts, error));
    EXPECT_EQ(error, "the window holds no data");
    EXPECT_TRUE(file.empty());
}

// The page hands over a Float32 or Float64 grid warped by its own GDAL: the
// same file as the heights in metres, with the band's no-data value, scale,
// offset and unit applied; a malformed grid is refused.
TEST(PageImport, WarpedGridBytesGiveTheFileOfTheirHeights) {
    const int n = 80;
    const GeoWindow window{-33.9, 151.1, -33.8, 151.22};
    std::vector<double> metres(n * n);
    std::vector<float> raw32(n * n);
    std::vector<double> raw64(n * n);
    for (int i = 0; i < n * n; ++i) {
        const float value = i % 97 == 0 ? -32768.0f : static_cast<float>(i % 500) - 20.0f;
        raw32[i] = value;
        raw64[i] = value;
        metres[i] = value == -32768.0f ? NaN : (value * 2.0 + 100.0) * 0.3048;
    }
    MeshMapCounts counts;
    std::string expected, error;
    ASSERT_TRUE(MeshMapOfHeights(window, n, metres, expected, counts, error));
    for (int sampleBytes : {4, 8}) {
        WarpedGrid grid;
        grid.bytes = sampleBytes == 4 ? reinterpret_cast<const uint8_t*>(raw32.data())
                                      : reinterpret_cast<const uint8_t*>(raw64.data());
        grid.size = static_cast<size_t>(n) * n * sampleBytes;
        grid.sampleBytes = sampleBytes;
        grid.cells = n;
        grid.hasNoData = true;
        grid.noData = -32768.0;
        grid.units = HeightUnits{2.0, 100.0, 0.3048};
        grid.window = window;
        std::string text;
        ASSERT_TRUE(MeshMapOfWarpedGrid(grid, text, counts, error)) << error;
        EXPECT_EQ(text, expected) << sampleBytes;
        grid.size -= 1;
        EXPECT_FALSE(MeshMapOfWarpedGrid(grid, text, counts, error));
        EXPECT_EQ(error, "the grid's bytes are not cells x cells samples");
    }
}

} // namespace
