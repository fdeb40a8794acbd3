// The two edge walkers and the two span fills.
#include "viewer/raster/edge_tables.h"

#include <algorithm>

#include "tests/raster/raster_fixture.h"

namespace {

// Fills a table before a walk, so that a row the walker leaves alone can be told from one it
// wrote; no case expects this value as an x.
constexpr int16_t Unwritten = 0x5555;

// One edge and what walking it must leave behind. With stored empty the whole table must stay
// untouched, and firstRow has no effect.
struct WalkCase {
    const char* name;
    int16_t x0, y0, x1, y1;
    // The walker's return value: 0 for edges that run downward or are flat, y1 - y0 for an upward
    // one, as in 3 - 10 = -7. The clipped walker also gives 0 for an upward edge wholly above or
    // below the window.
    int16_t result;
    int16_t firstRow;            // row of the first stored value
    std::vector<int16_t> stored; // the values of rows firstRow, firstRow + 1, ...
};

std::vector<int16_t> Repeat(int16_t value, int n) {
    // The parentheses matter: braces would make a list of the two numbers n and value instead of n
    // copies.
    return std::vector<int16_t>(n, value);
}

std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Both ends are included and the direction follows from their order: Count(10, 1) gives the ten
// values 10, 9, ..., 1, and equal ends give one value. The end must not be the int16_t limit in
// the direction of travel, because v has to step past it to end the loop.
std::vector<int16_t> Count(int16_t from, int16_t to) {
    std::vector<int16_t> values;
    for (int16_t v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1) {
        values.push_back(v);
    }
    return values;
}

// The table after the walk: the expected rows hold their values, every other
// row is untouched.
void ExpectTable(const int16_t* table, const WalkCase& c) {
    // Goes two rows past the 200 of the screen, so a walk that runs over the bottom shows up too.
    // The table must therefore have at least 202 entries.
    for (int y = 0; y < 202; ++y) {
        const int i = y - c.firstRow;
        const bool written = i >= 0 && i < static_cast<int>(c.stored.size());
        EXPECT_EQ(table[y], written ? c.stored[i] : Unwritten) << "row " << y;
    }
}

// Each walker has a fixture of its own, because cases are bound to a suite by its name and the two
// walkers expect different values for edges that leave the window.
class WalkEdgeTest : public RasterTest, public testing::WithParamInterface<WalkCase> {};
class WalkEdgeClippedTest : public RasterTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkEdgeTest, StoresOneXPerRow) {
    const WalkCase& c = GetParam();
    std::fill(std::begin(target.BackwardEdgeTable), std::end(target.BackwardEdgeTable), Unwritten);
    EXPECT_EQ(WalkEdge(target.BackwardEdgeTable, c.x0, c.y0, c.x1, c.y1), c.result);
    ExpectTable(target.BackwardEdgeTable, c);
}

TEST_P(WalkEdgeClippedTest, StoresOneXPerRowInsideTheWindow) {
    const WalkCase& c = GetParam();
    std::fill(std::begin(target.ForwardEdgeTable), std::end(target.ForwardEdgeTable), Unwritten);
    EXPECT_EQ(WalkEdgeClipped(target, c.x0, c.y0, c.x1, c.y1, target.ForwardEdgeTable), c.result);
    ExpectTable(target.ForwardEdgeTable, c);
}

// Test names may hold only letters, digits and underscores and must differ within a suite, so the
// name fields of the cases must keep to that.
const auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// The row of the lower end is never stored: Vertical runs from row 3 to row 8 and fills the five
// rows 3 to 7. An x-major edge stores one x from the middle of its run on each row: 10 columns
// over 2 rows are 5 per row, giving 2 and 7, and the same edge leftward gives 8 and 3.
INSTANTIATE_TEST_SUITE_P(
    Walks, WalkEdgeTest,
    testing::Values(
        WalkCase{"XMajorRight", 0, 0, 10, 2, 0, 0, {2, 7}},
        WalkCase{"XMajorSteep", 0, 0, 3, 2, 0, 0, {1, 2}},
        WalkCase{"XMajorLeft", 10, 0, 0, 2, 0, 0, {8, 3}},
        WalkCase{"YMajor", 0, 0, 2, 4, 0, 0, {0, 0, 1, 1}},
        WalkCase{
            "YMajorLeft", 10, 5, -4, 20, 0, 5, {10, 9, 8, 7, 6, 5, 4, 3, 3, 2, 1, 0, -1, -2, -3}},
        WalkCase{"Vertical", 7, 3, 7, 8, 0, 3, Repeat(7, 5)},
        WalkCase{"FortyFiveDegreesRight", 5, 0, 9, 4, 0, 0, {5, 6, 7, 8}},
        WalkCase{"FortyFiveDegreesLeft", 9, 0, 5, 4, 0, 0, {9, 8, 7, 6}},
        WalkCase{"Flat", 0, 5, 10, 5, 0, 0, {}}, WalkCase{"Upward", 0, 10, 5, 3, -7, 0, {}}),
    CaseName);

// Rows where the edge lies outside a side hold that side's bound, 0 or 319, and row 199 is never
// stored: CutAtTheBottom ends at row 198 with 308. The visible piece is stepped as an edge of its
// own. In EntryAndExitLeftXMajor it runs from 319 to 0 over rows 2 to 7, so its values lie about
// 53 apart, although the whole edge moves 50 columns per row.
INSTANTIATE_TEST_SUITE_P(
    Walks, WalkEdgeClippedTest,
    testing::Values(
        // Inside the window: the same values as the unclipped walker.
        WalkCase{"InsideXMajor", 0, 0, 10, 2, 0, 0, {2, 7}},
        WalkCase{"InsideYMajor", 0, 0, 2, 4, 0, 0, {0, 0, 1, 1}},
        // Cut at the exit side: the walked piece starts its y-major error
        // from half its width, so rows 13 and 14 differ from the unclipped 3, 2.
        WalkCase{"ExitLeftYMajor", 10, 5, -4, 20, 0, 5, Concat({Count(10, 1), Repeat(0, 5)})},
        WalkCase{"EntryRightXMajor", -20, 10, 30, 20, 0, 10,
                 Concat({Repeat(0, 4), {2, 7, 12, 17, 22, 27}})},
        WalkCase{
            "EntryRightYMajor", -10, 0, 10, 40, 0, 0,
            Concat({Repeat(0, 20), {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10}})},
        WalkCase{"EntryAndExitLeftXMajor",
                 400,
                 0,
                 -100,
                 10,
                 0,
                 0,
                 {319, 319, 293, 240, 187, 133, 80, 27, 0, 0}},
        WalkCase{"CutAtTheTop", 50, -10, 60, 10, 0, 0, {55, 55, 56, 56, 57, 57, 58, 58, 59, 59}},
        WalkCase{"CutAtTheBottom", 300, 190, 340, 230, 0, 190, Count(300, 308)},
        WalkCase{"FullHeightLeavesRow199", 0, 0, 0, 199, 0, 0, Repeat(0, 199)},
        WalkCase{"WhollyLeftRunningRight", -50, 20, -10, 30, 0, 20, Repeat(0, 10)},
        WalkCase{"WhollyLeftRunningLeft", -10, 20, -50, 30, 0, 20, Repeat(0, 10)},
        WalkCase{"WhollyRightRunningRight", 330, 20, 400, 30, 0, 20, Repeat(319, 10)},
        WalkCase{"WhollyRightRunningLeft", 400, 20, 350, 30, 0, 20, Repeat(319, 10)},
        WalkCase{"UpwardAcrossTheWindow", 100, 150, 90, -20, -170, 0, {}},
        WalkCase{"UpwardBelowTheWindow", 100, 250, 90, 210, 0, 0, {}},
        WalkCase{"UpwardAboveTheWindow", 5, -5, 5, -20, 0, 0, {}},
        WalkCase{"EndingOnRowZero", 10, -20, 20, 0, 0, 0, {}},
        WalkCase{"StartingOnRow199", 10, 199, 20, 220, 0, 0, {}},
        WalkCase{"Flat", 0, 5, 10, 5, 0, 0, {}}),
    CaseName);

using SpanFillTest = RasterTest;

// Writes the bounds directly, so the fills are tested without depending on the walkers.
void SetRow(RasterTarget& target, int y, int16_t forward, int16_t backward) {
    target.ForwardEdgeTable[y] = forward;
    target.BackwardEdgeTable[y] = backward;
}

// Two equal window bounds are what the clipped walker leaves when both edges are outside on the
// same side, so such a row is empty. Equal values elsewhere, as in row 12, are a span of one
// pixel. The total is row 12, columns 10 to 20 of row 13 and all of row 14.
TEST_F(SpanFillTest, ClippedFillSkipsRowsHoldingTheSameBoundTwice) {
    SetRow(target, 10, 0, 0);
    SetRow(target, 11, 319, 319);
    SetRow(target, 12, 5, 5);
    SetRow(target, 13, 20, 10); // the smaller value is the left end, whichever table holds it
    SetRow(target, 14, 0, 319);
    FillSpansClipped(target, 10, 15);
    EXPECT_EQ(RowCount(10), 0);
    EXPECT_EQ(RowCount(11), 0);
    EXPECT_TRUE(RowIsRun(12, 5, 5));
    EXPECT_TRUE(RowIsRun(13, 10, 20));
    EXPECT_TRUE(RowIsRun(14, 0, 319));
    EXPECT_EQ(CountPainted(), 1 + 11 + 320);
}

// The same rows 10 to 13 as for the clipped fill, but here 0, 0 and 319, 319 are ordinary spans of
// one pixel. That makes three single pixels and the 11 of row 13.
TEST_F(SpanFillTest, UnclippedFillDrawsEveryRowIncludingBoundPixels) {
    SetRow(target, 10, 0, 0);
    SetRow(target, 11, 319, 319);
    SetRow(target, 12, 5, 5);
    SetRow(target, 13, 20, 10);
    FillSpans(target, 10, 14);
    EXPECT_TRUE(RowIsRun(10, 0, 0));
    EXPECT_TRUE(RowIsRun(11, 319, 319));
    EXPECT_TRUE(RowIsRun(12, 5, 5));
    EXPECT_TRUE(RowIsRun(13, 10, 20));
    EXPECT_EQ(CountPainted(), 3 + 11);
}

struct RowRangeCase {
    int16_t ytop, ybottom;
    // Both rows are included; a first above last means that no row is filled.
    int first, last; // rows filled
};

class SpanRowRangeTest : public RasterTest, public testing::WithParamInterface<RowRangeCase> {};

TEST_P(SpanRowRangeTest, ClippedFillClampsRowsToTheWindowWithoutRow199) {
    const RowRangeCase& c = GetParam();
    // All 202 rows get the span 10 to 20, so which rows are painted depends on the row range
    // alone, and each filled row counts 11 pixels.
    for (int y = 0; y < 202; ++y) {
        SetRow(target, y, 10, 20);
    }
    FillSpansClipped(target, c.ytop, c.ybottom);
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(RowCount(y), y >= c.first && y <= c.last ? 11 : 0) << "row " << y;
    }
}

// ybottom itself is left out, so 30 to 31 fills row 30 alone and 40 to 40 fills nothing. The range
// is also cut to rows 0 to 198.
INSTANTIATE_TEST_SUITE_P(Rows, SpanRowRangeTest,
                         testing::Values(RowRangeCase{190, 250, 190, 198},
                                         RowRangeCase{-10, 5, 0, 4}, RowRangeCase{30, 31, 30, 30},
                                         RowRangeCase{40, 40, 1, 0}));

// Edges whose coordinate differences overflow 16 bits are outside what the
// program gives; the clipped walker must still keep to the window's rows and
// the clipped fill to the frame buffer.
TEST_F(SpanFillTest, ClippedWalksOfOverflowingEdgesStayInsideTheBuffer) {
    // There are no expectations in the body: the fixture's TearDown finds a write outside the
    // buffer by its guard bytes. The frame starts at offset 0 here, so those are the 1536 bytes
    // behind it.
    const int16_t values[] = {-32768, -30000, -200, -1, 0, 100, 319, 400, 30000, 32767};
    for (int16_t x0 : values) {
        for (int16_t y0 : values) {
            for (int16_t x1 : values) {
                for (int16_t y1 : values) {
                    WalkEdgeClipped(target, x0, y0, x1, y1, target.ForwardEdgeTable);
                    // Walked from the other end, so that each pair of points is tried in both
                    // directions. An upward walk stores nothing, so a table can keep rows of
                    // earlier edges, and the fill also meets bounds that do not belong together.
                    WalkEdgeClipped(target, x1, y1, x0, y0, target.BackwardEdgeTable);
                    // The walks take the points in either order, but the fill needs the upper row
                    // first.
                    FillSpansClipped(target, std::min(y0, y1), std::max(y0, y1));
                }
            }
        }
    }
}

} // namespace
