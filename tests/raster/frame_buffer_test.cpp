// Row table, present, clear and the clipped line.
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"

#include "tests/raster/raster_fixture.h"

namespace {

using FrameBufferTest = RasterTest;

TEST_F(FrameBufferTest, RowTableStartsAtTheBufferOffsetAndClipWindowIsTheScreen) {
    // Values unlike the screen's, so the checks below hold only if InitRaster, called by
    // UseFrameOffset, sets the window again.
    target.ClipWindow = {5, 6, 7, 8};
    UseFrameOffset(4);
    EXPECT_EQ(target.RowOffsetTable[0], 4);
    // Each row is 320 bytes after the one before: 4 + 320 = 324, and row 199 starts at 4 + 199 *
    // 320 = 63684.
    EXPECT_EQ(target.RowOffsetTable[1], 324);
    EXPECT_EQ(target.RowOffsetTable[199], 63684);
    EXPECT_EQ(target.ClipWindow.xmin, 0);
    EXPECT_EQ(target.ClipWindow.xmax, 319);
    EXPECT_EQ(target.ClipWindow.ymin, 0);
    EXPECT_EQ(target.ClipWindow.ymax, 199);
}

TEST_F(FrameBufferTest, PresentCopiesRowsZeroTo198AndLeavesScreenRow199) {
    // With a nonzero offset, a copy that started at the beginning of the segment would pick up
    // guard bytes and fail the comparison.
    UseFrameOffset(4);
    for (uint32_t i = 0; i < FrameBytes; ++i) {
        // Neighbouring bytes differ by 7 and bytes one row apart differ too, so a copy shifted by
        // a column or a row does not match.
        target.FrameSegment[target.FrameOffset + i] = static_cast<uint8_t>(i * 7 + 1);
    }
    uint8_t* screen = VgaMemory();
    // Marks the whole screen first, so that row 199 can be seen to keep its old bytes.
    std::memset(screen, 0x5C, FrameBytes);
    PresentFrame(target);
    // 63680 bytes are 199 rows of 320.
    EXPECT_EQ(std::memcmp(screen, target.FrameSegment + target.FrameOffset, 63680), 0);
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(screen[199 * 320 + x], 0x5C) << "screen row 199, column " << x;
    }
}

TEST_F(FrameBufferTest, ClearSetsAll64000BytesToTheBackgroundLowByte) {
    // The high byte differs from the low one, so a clear that wrote whole words or the wrong byte
    // would show.
    target.BackgroundColor = 0x1234;
    ClearFrame(target);
    for (uint32_t i = 0; i < FrameBytes; ++i) {
        ASSERT_EQ(target.FrameSegment[i], 0x34) << "byte " << i;
    }
    // The fixture already starts with a buffer of zeros, so clearing to 0 proves something only
    // after the clear to 0x34.
    target.BackgroundColor = 0;
    ClearFrame(target);
    for (uint32_t i = 0; i < FrameBytes; ++i) {
        ASSERT_EQ(target.FrameSegment[i], 0) << "byte " << i;
    }
}

struct LineCase {
    const char* name;
    int16_t x0, y0, x1, y1;
    // The order matters: the list is compared as a whole with Painted(), which scans the rows from
    // the top, whatever direction the line was given in.
    std::vector<Pixel> pixels; // row by row, left to right
};

class DrawLineTest : public RasterTest, public testing::WithParamInterface<LineCase> {};

TEST_P(DrawLineTest, DrawsExactlyThesePixels) {
    const LineCase& c = GetParam();
    target.LineX0 = c.x0;
    target.LineY0 = c.y0;
    target.LineX1 = c.x1;
    target.LineY1 = c.y1;
    DrawLine(target);
    EXPECT_EQ(Painted(), c.pixels);
    // DrawLine takes its endpoints from the target and must leave them as they were, even when it
    // clips the line or draws it from the other end.
    EXPECT_EQ(target.LineX0, c.x0);
    EXPECT_EQ(target.LineY0, c.y0);
    EXPECT_EQ(target.LineX1, c.x1);
    EXPECT_EQ(target.LineY1, c.y1);
}

// The n pixels (0, 0) to (n - 1, n - 1), so a line to (4, 4) needs Diagonal(5).
std::vector<Pixel> Diagonal(int n) {
    std::vector<Pixel> d;
    for (int i = 0; i < n; ++i) {
        d.push_back({i, i});
    }
    return d;
}

// Both endpoints are drawn, unlike the lower end of a walked edge: 9 by 1 gives ten pixels, five
// on each row. 7 by 2 gives runs of 2, 4 and 2 pixels, and 2 by 7 gives the same runs down the
// columns.
INSTANTIATE_TEST_SUITE_P(
    Stepping, DrawLineTest,
    testing::Values(LineCase{"XMajor9By1", 0, 0, 9, 1, Join({RowRun(0, 4, 0), RowRun(5, 9, 1)})},
                    LineCase{"XMajor7By2", 0, 0, 7, 2,
                             Join({RowRun(0, 1, 0), RowRun(2, 5, 1), RowRun(6, 7, 2)})},
                    LineCase{"YMajor2By7",
                             0,
                             0,
                             2,
                             7,
                             {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}}},
                    LineCase{"Diagonal", 0, 0, 4, 4, Diagonal(5)},
                    // Given right to left and rising: the same pixels.
                    LineCase{"XMajorGivenBackwards", 9, 1, 0, 0,
                             Join({RowRun(0, 4, 0), RowRun(5, 9, 1)})},
                    LineCase{"SinglePoint", 50, 60, 50, 60, {{50, 60}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Row 199 belongs to the window here, so CutAtTheBottom ends on (9, 199). A sloped line that only
// touches row 0 or row 199 with one end leaves one pixel if it rises from left to right and none
// if it falls. In EntryFromTruncation row 2 agrees with measuring back from the right end: 13 * 3
// / 20 truncates to 1, and 3 - 1 = 2. The rest is then stepped as a line of its own from (0, 2) to
// (13, 3), seven pixels on each row.
INSTANTIATE_TEST_SUITE_P(
    Clipping, DrawLineTest,
    testing::Values(LineCase{"LeftEndOutside", -10, 5, 0, 5, {{0, 5}}},
                    LineCase{"RightEndOutside", 319, 5, 330, 5, {{319, 5}}},
                    // On equal x the first endpoint is R: the first form rises to row 0,
                    // the second falls onto row 0 and is not drawn.
                    LineCase{"RisingOntoRowZero", 100, -1, 100, 0, {{100, 0}}},
                    LineCase{"FallingOntoRowZero", 100, 0, 100, -1, {}},
                    LineCase{"RisingFromRowZero", 10, 0, 15, -5, {{10, 0}}},
                    LineCase{"FallingToRowZero", 10, -5, 15, 0, {}},
                    LineCase{"RisingToRow199", 10, 204, 15, 199, {{15, 199}}},
                    LineCase{"FallingFromRow199", 10, 199, 15, 204, {}},
                    // Cut at the left bound: the truncating division puts the entry at
                    // row 2, where the whole line would pass column 0 on row 1.
                    LineCase{"EntryFromTruncation", -7, 0, 13, 3,
                             Join({RowRun(0, 6, 2), RowRun(7, 13, 3)})},
                    LineCase{"CutAtTheBottom",
                             0,
                             190,
                             20,
                             210,
                             {{0, 190},
                              {1, 191},
                              {2, 192},
                              {3, 193},
                              {4, 194},
                              {5, 195},
                              {6, 196},
                              {7, 197},
                              {8, 198},
                              {9, 199}}},
                    LineCase{"WhollyLeft", -20, 10, -1, 50, {}},
                    LineCase{"WhollyRight", 320, 10, 400, 50, {}},
                    LineCase{"WhollyAbove", 10, -20, 50, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Endpoints whose differences overflow 16 bits are outside what the program
// gives; whatever they draw must stay inside the frame buffer.
TEST_F(FrameBufferTest, LinesWithOverflowingDifferencesStayInsideTheBuffer) {
    // The limits of int16_t, points just outside the window and points inside it, in all 9 * 9 * 9
    // * 9 = 6561 combinations. Nothing is checked in the loop; the guard bytes are compared in
    // TearDown, after the last line.
    const int16_t values[] = {-32768, -30000, -1, 0, 160, 319, 400, 30000, 32767};
    for (int16_t x0 : values) {
        for (int16_t y0 : values) {
            for (int16_t x1 : values) {
                for (int16_t y1 : values) {
                    target.LineX0 = x0;
                    target.LineY0 = y0;
                    target.LineX1 = x1;
                    target.LineY1 = y1;
                    DrawLine(target);
                }
            }
        }
    }
}

} // namespace
