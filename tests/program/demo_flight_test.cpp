// The sample flight and the README's pictures: the pictures' script is the
// flight with screenshots added, and the pictures in docs/ are what it makes.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

const std::string Source = TEST_SOURCE_DIR;

// The script's commands, without comments, blank lines and screenshots.
std::vector<std::string> Commands(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    std::vector<std::string> commands;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#' && line.rfind("screenshot ", 0) != 0) {
            commands.push_back(line);
        }
    }
    return commands;
}

TEST(DemoFlight, ReadmePicturesAreScreenshotsOfTheFlight) {
    const std::string flight = ReadFile(Source + "/data/demo-flight.txt");
    const std::string pictures = ReadFile(Source + "/docs/readme-pictures.txt");
    ASSERT_FALSE(flight.empty());
    EXPECT_EQ(Commands(pictures), Commands(flight));

    // Run as the script says (in build/, writing ../docs/), in a folder of
    // this test's own: the same pictures as those in docs/.
    const std::filesystem::path root = WorkPath("pictures");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "build");
    std::filesystem::create_directories(root / "docs");
    const CommandResult r =
        RunCommand("cd '" + (root / "build").string() + "' && '" + TERRVIEW_BIN + "' '" +
                   std::filesystem::absolute(SAMPLE_MAP).string() + "' /b --headless --fps 20" +
                   " --script '" + Source + "/docs/readme-pictures.txt'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name :
         {"point-mode.png", "surface-mode.png", "flight-mode.png", "wide-view.png"}) {
        const std::string made = ReadFile((root / "docs" / name).string());
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == ReadFile(Source + "/docs/" + name))
            << name << " is not what the flight shows";
    }
}

} // namespace
