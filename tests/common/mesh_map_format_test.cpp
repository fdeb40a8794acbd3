// The mesh map format as all three programs take it from common/: gridconv's
// header with its placeholder corners, the corner fields, and the spacings
// the loader works out with the proportion rule.
#include "common/mesh_map_format.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(MeshMapFormat, GridconvHeaderHasTheFixedFieldsAndPlaceholderCorners) {
    const std::string header = MeshMapHeader(320, PlaceholderCorner1, PlaceholderCorner2);
    const std::string gap(20, ' ');
    const std::string expected = "00000025000" + std::string(8, ' ') + "1993320320" +
                                 "0350000000000003508400010000" + "1" + gap + "1" + gap + "0" +
                                 gap + "0" + gap + "0320" + std::string(80, ' ') +
                                 std::string(320, '1') + std::string(464, ' ');
    EXPECT_EQ(header, expected);
    EXPECT_EQ(MeshMapHeader(80, PlaceholderCorner1, PlaceholderCorner2).substr(23, 6), "080080");
    EXPECT_EQ(RecordLabel(7), "000100007");
    EXPECT_EQ(RecordLabel(64, true), "000000064");
}

TEST(MeshMapFormat, CornerFieldsAndSpacings) {
    EXPECT_EQ(CornerFields({-121930, 544320}), "-3407501511200");
    EXPECT_EQ(CornerFields({0, 0}), "00000000000000");
    struct Case {
        MeshCorner corner1, corner2;
        double ns, ew;
        bool kept;
    };
    const Case cases[] = {
        // gridconv's placeholders: 520" north-south, 3600" east-west at 35 N,
        // more than twice: square.
        {PlaceholderCorner1, PlaceholderCorner2, 520 * MetresPerArcSecond / 320,
         520 * MetresPerArcSecond / 320, false},
        // Exactly twice keeps both.
        {{0, 0}, {320, 640}, MetresPerArcSecond, 2 * MetresPerArcSecond, true},
        {{0, 0}, {0, 640}, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        const MeshSpacings s = MeshSpacingsOf(c.corner1, c.corner2, 320);
        EXPECT_DOUBLE_EQ(s.northSouth, c.ns);
        EXPECT_DOUBLE_EQ(s.eastWest, c.ew);
        EXPECT_EQ(s.proportionKept, c.kept);
    }
    EXPECT_TRUE(MeshProportionKept(1.0, 0.5));
    EXPECT_FALSE(MeshProportionKept(1.0, 0.49));
}

} // namespace
