// Inputs that never end or change under the viewer: each run stops within
// seconds with the loader's own message (or the script's), never by a signal.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

std::string Terrview(const std::string& arguments, const std::string& input = "") {
    return input + "timeout 20 env -u DISPLAY '" + std::string(TERRVIEW_BIN) + "' " + arguments;
}

TEST(EndlessInputs, StopWithinSecondsWithTheirMessage) {
    const struct {
        std::string arguments;
        int status;
        std::string err;        // a line of standard error
        std::string input = ""; // a command piped into the run
    } cases[] = {
        {"/dev/zero --headless --frames 1", 1,
         " Error data!!!\nterrview: cannot load the map file /dev/zero: it goes on past 64 MB"},
        {std::string(SAMPLE_MAP) + " --headless --script /dev/zero", 1,
         "terrview: /dev/zero: cannot read the script: it goes on past 64 MB"},
        {std::string(SAMPLE_MAP) + " /p/dev/zero --headless --frames 1", 0,
         "terrview: palette file /dev/zero ignored"},
        {std::string(SAMPLE_MAP) + " /p/dev/stdin --headless --frames 1", 0,
         "terrview: palette file /dev/stdin ignored: no header line in its first 100001 lines",
         "yes ';' | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto start = std::chrono::steady_clock::now();
        const CommandResult r = RunCommand(Terrview(c.arguments, c.input));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Another program writes the map over and over while the viewer loads it:
// each load reads the whole map or ends with the loader's message.
TEST(EndlessInputs, AMapRewrittenWhileItLoadsEndsWithTheLoadersMessage) {
    const std::string text = MeshMapText(RidgeMap801());
    const std::string path = WriteFile(WorkPath("rewritten.sem"), text);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            WriteFile(path, text.substr(0, text.size() / 3));
            WriteFile(path, text);
        }
    });
    int refused = 0;
    for (int run = 0; run < 40; ++run) {
        const CommandResult r = RunCommand(Terrview("'" + path + "' --headless --frames 1"));
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
        if (r.status == 1) {
            ++refused;
            EXPECT_NE(r.err.find("terrview: cannot load the map file"), std::string::npos) << r.err;
        }
    }
    done = true;
    writer.join();
    RecordProperty("refused", refused);
}

} // namespace
