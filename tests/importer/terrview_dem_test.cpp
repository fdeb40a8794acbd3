// terrview --dem FILE: the model imported by demconv and loaded by the
// unchanged loader; the start view shows it the right way round.
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"
#include "tests/support/png_read.h"

namespace {

// 400 x 400 points of 0.001 degrees at the equator, 100 m high, with a block
// of 1500 m in the north-east corner when marked.
void WriteMarkerDem(const std::string& path, bool marked) {
    RasterFixture fixture;
    fixture.columns = fixture.rows = 400;
    const double transform[6] = {30.0, 0.001, 0, 0.2, 0, -0.001};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [marked](int r, int c) {
        return marked && r < 60 && c >= 340 ? 1500.0 : 100.0;
    };
    WriteGeoTiff(path, fixture);
}

// The start view looks north from above the south edge: the north-east
// marker stands far off on the right, above the middle of the screen. A map
// mirrored east-west would show it on the left, one mirrored north-south near
// the camera, low on the screen.
TEST(TerrviewDem, NorthEastMarkerStandsFarOffOnTheRight) {
    const std::string folder = FreshFolder("marker");
    WriteMarkerDem(folder + "/flat.tif", false);
    WriteMarkerDem(folder + "/marked.tif", true);
    for (const char* name : {"flat", "marked"}) {
        const CommandResult run = Terrview(folder, std::string("--dem ") + name +
                                                       ".tif /b --headless --frames 2 "
                                                       "--screenshot " +
                                                       name + ".png");
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const IndexedImage flat = ReadIndexedPng(folder + "/flat.png");
    const IndexedImage marked = ReadIndexedPng(folder + "/marked.png");
    ASSERT_TRUE(flat.ok && marked.ok);
    int changed = 0, left = 0, low = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (flat.pixels[static_cast<size_t>(y) * 320 + x] !=
                marked.pixels[static_cast<size_t>(y) * 320 + x]) {
                ++changed;
                left += x < 160;
                low += y >= 100;
            }
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(low, 0);
}

// demconv, then terrview on its file, shows what terrview --dem shows.
TEST(TerrviewDem, RoundTripGivesTheSameStartUpTextAndScreen) {
    const std::string folder = FreshFolder("round-trip");
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    ASSERT_EQ(Demconv(folder, "jacksboro.tif jacksboro.sem").status, 0);
    const std::string flight = "/b --headless --frames 30 --script flight.txt --screenshot ";
    WriteFile(folder + "/flight.txt", "press A\nframes 20\nrelease A\ntap Space\nframes 5\n");
    const CommandResult viaFile = Terrview(folder, "jacksboro.sem " + flight + "file.png");
    const CommandResult viaDem = Terrview(folder, "--dem jacksboro.tif " + flight + "dem.png");
    ASSERT_EQ(viaFile.status, 0) << viaFile.err;
    ASSERT_EQ(viaDem.status, 0) << viaDem.err;
    EXPECT_EQ(viaDem.out, viaFile.out);
    EXPECT_EQ(
        viaDem.out.rfind("\nLOADING MAPFILE...\n\nMap size =  320 * 320\n94 m * 94 mesh\n", 0), 0u);
    const IndexedImage a = ReadIndexedPng(folder + "/file.png");
    const IndexedImage b = ReadIndexedPng(folder + "/dem.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.palette, b.palette);
}

// Where demconv is found, what is said when it is not or when it fails, and
// that the temporary file is gone afterwards on every path.
TEST(TerrviewDem, FindsDemconvSaysWhyAndLeavesNoTemporaryFile) {
    const std::string folder = FreshFolder("runs");
    WriteMarkerDem(folder + "/dem.tif", false);
    WriteFile(folder + "/notes.txt", "not a model\n");
    WriteFile(folder + "/bad.txt", "press Nokey\n");
    // A terrview without a demconv beside it.
    std::filesystem::create_directories(folder + "/alone");
    std::filesystem::copy_file(TERRVIEW_BIN, folder + "/alone/terrview");
    const std::string buildFolder = std::filesystem::path(DEMCONV_BIN).parent_path().string();
    const std::string temporary = folder + "/tmp";
    std::filesystem::create_directories(temporary);
    struct Case {
        std::string command; // run in folder, TMPDIR set
        int status;
        std::string err; // the start of standard error
    };
    const std::string run = " --headless --frames 1";
    const std::string terrview = std::string("'").append(TERRVIEW_BIN).append("' ");
    const Case cases[] = {
        {terrview + "--dem dem.tif" + run, 0, ""},
        {std::string("PATH='").append(buildFolder) + "' alone/terrview --dem dem.tif" + run, 0, ""},
        {"PATH=/nowhere alone/terrview --dem dem.tif" + run, 1,
         "terrview: --dem needs the demconv program, which is neither beside terrview nor on "
         "PATH\n"},
        {terrview + "--dem notes.txt" + run, 1,
         "demconv: notes.txt: neither a raster of the formats demconv reads (see demconv --help) "
         "nor a DEM XML file\n"},
        {terrview + "map.sem --dem dem.tif" + run, 2,
         "terrview: --dem dem.tif takes the place of MAPFILE map.sem: give one of them\n"},
        {terrview + "--dem dem.tif --headless --script bad.txt", 1, "terrview: bad.txt:1: "},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand("cd '" + folder + "' && env -u DISPLAY TMPDIR='" +
                                                temporary + "' " + c.command);
        EXPECT_EQ(result.status, c.status) << c.command << "\n" << result.err;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.command << "\n" << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.out.rfind("\nLOADING MAPFILE...\n\nMap size =  320 * 320\n", 0), 0u);
        }
        EXPECT_TRUE(FolderContents(temporary).empty()) << c.command;
    }
}

// SIGTERM while demconv runs (waiting on a FIFO nobody writes): terrview
// stops demconv, removes the temporary files and ends by the signal.
TEST(TerrviewDem, SignalDuringTheImportLeavesNoTemporaryFile) {
    const std::string folder = FreshFolder("signal");
    const std::string fifo = folder + "/stuck.tif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string temporary = folder + "/tmp";
    std::filesystem::create_directories(temporary);
    const int child =
        StartQuietly({TERRVIEW_BIN, "--dem", fifo, "--headless", "--frames", "1"}, temporary);
    ASSERT_GT(child, 0);
    const int status = SignalOnceFifoIsOpened(child, fifo, SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(FolderContents(temporary).empty());
}

} // namespace
