// Heights in metres from a band's values and its unit, and in tenths for the
// fields: halves away from zero, and the ends of the range held without an
// overflowing conversion.
#include "importer/core/heights.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Three conversions are checked at their edges: unit name to metres per unit, band value to
// metres, and metres to whole tenths. The last has two forms, one held to the ends of a 64-bit
// integer, the other to the narrower range of a map field, with a flag that tells of clamping.
TEST(Heights, UnitsScaleAndOffsetGiveMetres) {
    struct Case {
        const char* unit;
        bool known;
        double metres;
    };
    const Case cases[] = {
        {"", true, 1.0},
        {"m", true, 1.0},
        {"metre", true, 1.0},
        {"Meters", true, 1.0},
        {"ft", true, 0.3048},
        {"foot", true, 0.3048},
        {"feet", true, 0.3048},
        {"US survey foot", true, 1200.0 / 3937.0},
        {"ftUS", true, 1200.0 / 3937.0},
        {"us-ft", true, 1200.0 / 3937.0},
        {"fathom", false, 1.0},
        {"degree", false, 1.0},
    };
    for (const Case& c : cases) {
        // Starting from 0 shows that the call itself writes the 1.0 expected for an unknown unit.
        double metres = 0.0;
        EXPECT_EQ(MetresPerUnit(c.unit, metres), c.known) << c.unit;
        EXPECT_EQ(metres, c.metres) << c.unit;
    }
    // Scale is applied first, then the offset: 10 * 2 + 100 = 120.
    EXPECT_DOUBLE_EQ(MetresOf(10.0, HeightUnits{2.0, 100.0, 1.0}), 120.0);
    EXPECT_DOUBLE_EQ(MetresOf(1000.0, HeightUnits{1.0, 0.0, 0.3048}), 304.8);
}

TEST(Heights, TenthsRoundHalvesAwayFromZeroAndHoldTheEnds) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TenthsOfMetre(123.45), 1235);
    EXPECT_EQ(TenthsOfMetre(-123.45), -1235);
    EXPECT_EQ(TenthsOfMetre(0.04), 0);
    // C++ leaves the conversion of a double beyond the integer's range undefined, so such heights
    // must be caught before the cast.
    EXPECT_EQ(TenthsOfMetre(1e300), INT64_MAX);
    EXPECT_EQ(TenthsOfMetre(inf), INT64_MAX);
    EXPECT_EQ(TenthsOfMetre(-1e300), INT64_MIN);
    EXPECT_EQ(TenthsOfMetre(-inf), INT64_MIN);
    struct Case {
        double metres;
        int32_t field;
        bool clamped;
    };
    // Clamping is judged after rounding: 9999.96 m is 99999.6 tenths, which rounds to 100000, one
    // past the top.
    const Case cases[] = {
        {9999.9, 99999, false}, {9999.96, 99999, true}, {-99.9, -999, false},
        {-99.96, -999, true},   {1e300, 99999, true},   {inf, 99999, true},
        {-inf, -999, true},     {-1e19, -999, true},    {1e19, 99999, true},
    };
    for (const Case& c : cases) {
        bool clamped = false;
        EXPECT_EQ(FieldTenths(c.metres, clamped), c.field) << c.metres;
        EXPECT_EQ(clamped, c.clamped) << c.metres;
    }
}

} // namespace
