// A mesh map file written by gridconv loads in terrview.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

TEST(RoundTrip, ConvertedFileLoadsAsTheFullGridOfFiftyMetreMesh) {
    PmbLayout pmb;
    pmb.width = 400;
    pmb.height = 350;
    for (uint32_t r = 0; r < pmb.height; ++r) {
        for (uint32_t c = 0; c < pmb.width; ++c) {
            // Rows 3, 10, 17 and so on are all -1, the others rise from 200 to 200 + 349 + 399 =
            // 948. The unsigned r and c make the whole expression unsigned, and the cast brings
            // the -1 back.
            pmb.words.push_back(static_cast<int16_t>(r % 7 == 3 ? -1 : 200 + r + c));
        }
    }
    // gridconv takes words that begin with "/" for switches: relative names.
    const std::string dir = std::string(TEST_WORK_DIR);
    WriteFile(dir + "/round_trip.pmb", PmbBytes(pmb));
    const CommandResult converted =
        RunCommand("cd '" + dir + "' && '" + GRIDCONV_BIN + "' round_trip.pmb round_trip.sem /X20");
    ASSERT_EQ(converted.status, 0) << converted.out;
    const CommandResult viewed = RunCommand("env -u DISPLAY '" + std::string(TERRVIEW_BIN) + "' '" +
                                            dir + "/round_trip.sem' /b --headless --frames 2");
    ASSERT_EQ(viewed.status, 0) << viewed.err;
    // Finding the text at position 0 makes this a test of the beginning only, so further output
    // may follow. The 400 x 350 input must be reported as 320 * 320.
    EXPECT_EQ(
        viewed.out.rfind("\nLOADING MAPFILE...\n\nMap size =  320 * 320\n50 m * 50 mesh\n", 0), 0u)
        << viewed.out;
}

} // namespace
