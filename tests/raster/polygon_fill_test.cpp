// Triangle and quadrilateral fills.
#include "viewer/raster/polygon_fill.h"

#include <algorithm>
#include <vector>

#include "tests/raster/raster_fixture.h"

namespace {

using PolygonFillTest = RasterTest;

void Quad(RasterTarget& target, bool clipped, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
          int16_t x3, int16_t y3, int16_t x4, int16_t y4) {
    if (clipped) {
        FillQuadClipped(target, x1, y1, x2, y2, x3, y3, x4, y4);
    } else {
        FillQuad(target, x1, y1, x2, y2, x3, y3, x4, y4);
    }
}

// Shapes that the clipped and the unclipped quadrilateral fill both draw the
// same way.
class BothQuadFillsTest : public RasterTest, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Fills, BothQuadFillsTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Clipped" : "Unclipped"; });

TEST_F(PolygonFillTest, TriangleLeavesOutItsBottomRow) {
    FillTriangle(target, 10, 10, 20, 10, 15, 20);
    EXPECT_TRUE(RowIsRun(10, 10, 20));
    EXPECT_EQ(RowCount(9), 0);
    EXPECT_GT(RowCount(19), 0);
    EXPECT_EQ(RowCount(20), 0);
    EXPECT_EQ(CountPainted(), 70);
}

TEST_P(BothQuadFillsTest, SquareCoversRowsTopToBottomMinusOneAndBothColumns) {
    Quad(target, GetParam(), 10, 10, 20, 10, 20, 20, 10, 20);
    for (int y = 10; y <= 19; ++y) {
        EXPECT_TRUE(RowIsRun(y, 10, 20)) << "row " << y;
    }
    EXPECT_EQ(CountPainted(), 110);
}

TEST_F(PolygonFillTest, FlatQuadLeavesOutItsRightEndOnlyWithoutClipping) {
    FillQuad(target, 10, 50, 20, 50, 15, 50, 12, 50);
    EXPECT_EQ(Painted(), RowRun(10, 19, 50));
    UseFrameOffset(0);
    FillQuadClipped(target, 10, 50, 20, 50, 15, 50, 12, 50);
    EXPECT_EQ(Painted(), RowRun(10, 20, 50));
}

TEST_F(PolygonFillTest, TwoByTwoBoxIsOnePixelWithoutClippingAndTwoWithIt) {
    FillQuad(target, 5, 5, 6, 5, 6, 6, 5, 6);
    EXPECT_EQ(Painted(), (std::vector<Pixel>{{5, 5}}));
    UseFrameOffset(0);
    FillQuadClipped(target, 5, 5, 6, 5, 6, 6, 5, 6);
    EXPECT_EQ(Painted(), (std::vector<Pixel>{{5, 5}, {6, 5}}));
}

TEST_F(PolygonFillTest, FlatTriangleOnRow199IsCutToTheWindow) {
    FillTriangle(target, -5, 199, 400, 199, 100, 199);
    EXPECT_EQ(Painted(), RowRun(0, 319, 199));
}

TEST_F(PolygonFillTest, QuadLargerThanTheScreenFillsRows0To198) {
    FillQuadClipped(target, -100, -100, 500, -100, 500, 300, -100, 300);
    EXPECT_EQ(CountPainted(), 63680);
    EXPECT_EQ(RowCount(199), 0);
}

TEST_F(PolygonFillTest, FullScreenQuadFillsRows0To198) {
    FillQuad(target, 0, 0, 319, 0, 319, 199, 0, 199);
    EXPECT_EQ(CountPainted(), 63680);
    EXPECT_EQ(RowCount(199), 0);
}

TEST_F(PolygonFillTest, OnePixelSpansAtColumnZeroAreSkippedOnlyByTheClippedFill) {
    FillTriangle(target, 0, 0, 0, 20, 0, 40);
    EXPECT_EQ(CountPainted(), 0);
    FillQuad(target, 0, 0, 0, 20, 0, 40, 0, 60);
    std::vector<Pixel> column;
    for (int y = 0; y < 60; ++y) {
        column.push_back({0, y});
    }
    EXPECT_EQ(Painted(), column);
}

TEST_F(PolygonFillTest, ThinTriangleAtColumnZeroDrawsOnlyItsTwoPixelRows) {
    FillTriangle(target, 0, 0, 1, 30, 0, 60);
    std::vector<Pixel> expected;
    for (int y = 16; y <= 45; ++y) {
        expected.push_back({0, y});
        expected.push_back({1, y});
    }
    EXPECT_EQ(Painted(), expected);
}

TEST_F(PolygonFillTest, TriangleLeftOfTheWindowIsRejectedButNotOneTouchingColumnZero) {
    std::fill(std::begin(target.ForwardEdgeTable), std::end(target.ForwardEdgeTable), 0x5555);
    FillTriangle(target, -10, 10, -1, 20, -5, 30);
    EXPECT_EQ(CountPainted(), 0);
    EXPECT_EQ(target.ForwardEdgeTable[15], 0x5555);
    FillTriangle(target, -10, 50, -1, 50, -5, 50);
    EXPECT_EQ(CountPainted(), 0);

    // Touching column 0: its edges are walked (every row holds the bound, so
    // no row is filled), and lying on one row it draws (0, 50).
    FillTriangle(target, -10, 10, 0, 20, -5, 30);
    EXPECT_EQ(target.ForwardEdgeTable[15], 0);
    EXPECT_EQ(CountPainted(), 0);
    FillTriangle(target, -10, 50, 0, 50, -5, 50);
    EXPECT_EQ(Painted(), (std::vector<Pixel>{{0, 50}}));
}

TEST_F(PolygonFillTest, PolygonsOutsideTheWindowRowsAreDropped) {
    FillTriangle(target, 10, -30, 20, -10, 30, -1);
    FillTriangle(target, 10, 200, 20, 220, 30, 210);
    FillQuadClipped(target, 10, -30, 20, -10, 30, -1, 5, -20);
    FillQuadClipped(target, 10, 200, 20, 220, 30, 210, 5, 230);
    FillQuadClipped(target, 320, 10, 330, 10, 330, 20, 320, 20);
    EXPECT_EQ(CountPainted(), 0);
}

TEST_P(BothQuadFillsTest, NonMonotoneQuadIsDrawnAsTwoTrianglesNotchIncluded) {
    Quad(target, GetParam(), 10, 10, 10, 60, 30, 30, 60, 50);
    EXPECT_EQ(CountPainted(), 1287);
    // Inside the triangle V2-V3-V4, outside the quadrilateral.
    EXPECT_EQ(At(33, 47), Ink);
}

TEST_P(BothQuadFillsTest, SelfIntersectingQuadFillsAnHourglass) {
    Quad(target, GetParam(), 10, 10, 50, 10, 10, 50, 50, 50);
    EXPECT_TRUE(RowIsRun(10, 10, 50));
    EXPECT_TRUE(RowIsRun(30, 30, 30));
    EXPECT_TRUE(RowIsRun(49, 11, 49));
    EXPECT_EQ(RowCount(50), 0);
    EXPECT_EQ(CountPainted(), 840);
}

TEST_F(PolygonFillTest, QuadCutAtTheWindowEdgesStaysInsideIt) {
    // A diamond centred on the top left corner: only its lower right quarter
    // is on the screen, rows 0..39.
    FillQuadClipped(target, 0, -40, 40, 0, 0, 40, -40, 0);
    EXPECT_GT(RowCount(0), 0);
    EXPECT_EQ(RowCount(40), 0);
    for (const Pixel& p : Painted()) {
        EXPECT_LE(p.x + p.y, 41) << p;
    }
}

// Corners far outside the screen, with differences that overflow 16 bits, are
// more than the program gives; the clipped fills must still keep to the
// frame buffer.
TEST_F(PolygonFillTest, ClippedFillsOfExtremeCornersStayInsideTheBuffer) {
    const int16_t values[] = {-32768, -20000, -1, 0, 150, 319, 450, 20000, 32767};
    uint32_t seed = 12345;
    auto pick = [&] {
        seed = seed * 1103515245u + 12345u;
        return values[(seed >> 16) % 9];
    };
    for (int i = 0; i < 3000; ++i) {
        const int16_t c[8] = {pick(), pick(), pick(), pick(), pick(), pick(), pick(), pick()};
        FillTriangle(target, c[0], c[1], c[2], c[3], c[4], c[5]);
        FillQuadClipped(target, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
}

// The small cells FillQuad paints from stored patterns: every quadrilateral
// with its corners in a box of 4 x 4 pixels is painted exactly as the
// edge-table fill paints it, with the box in the middle of the screen,
// against each side of it and one pixel in from each side; those in 5 x 5,
// which the shortcut leaves to the edge-table fill, in the middle.
TEST_F(PolygonFillTest, SmallCellsMatchTheEdgeTableFillEverywhere) {
    constexpr int Margin = 2;
    auto compare = [this](int span, int ox, int oy) {
        const int places = span * span;
        const int shapes = places * places * places * places;
        const int x0 = std::max(ox - Margin, 0);
        const int x1 = std::min(ox + span + Margin, 320);
        const int y0 = std::max(oy - Margin, 0);
        const int y1 = std::min(oy + span + Margin, 200);
        std::vector<uint8_t> expected;
        int failures = 0;
        for (int shape = 0; shape < shapes && failures < 5; ++shape) {
            int16_t c[8];
            for (int i = 0, rest = shape; i < 4; ++i, rest /= places) {
                c[2 * i] = static_cast<int16_t>(ox + rest % places % span);
                c[2 * i + 1] = static_cast<int16_t>(oy + rest % places / span);
            }
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 0) {
                    FillQuadByEdges(target, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
                } else {
                    FillQuad(target, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
                }
                size_t at = 0;
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x, ++at) {
                        uint8_t& pixel = target.FrameSegment[target.RowOffsetTable[y] + x];
                        if (pass == 0) {
                            expected.push_back(pixel);
                        } else if (pixel != expected[at]) {
                            ADD_FAILURE() << "quad " << c[0] << "," << c[1] << " " << c[2] << ","
                                          << c[3] << " " << c[4] << "," << c[5] << " " << c[6]
                                          << "," << c[7] << " differs at " << Pixel{x, y};
                            ++failures;
                        }
                        pixel = 0;
                    }
                }
            }
            expected.clear();
        }
    };
    // The bounds decide only by comparison, so the offsets next to each side
    // and one in the middle meet every way a comparison can come out.
    for (int ox : {0, 1, 158, 315, 316}) {
        for (int oy : {0, 1, 98, 195, 196}) {
            compare(4, ox, oy);
        }
    }
    compare(5, 158, 98);
}

} // namespace
