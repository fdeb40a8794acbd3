// terrview --dem FILE: the model imported by demconv and loaded by the
// unchanged loader; the start view shows it the right way round.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

// The process ids of the running programs whose command line holds `word`.
std::vector<int> ProcessesNaming(const std::string& word) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string command = ReadFile(entry.path().string() + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        const std::string state = ReadFile(entry.path().string() + "/stat");
        const bool zombie = state.find(") Z ") != std::string::npos;
        if (!zombie && command.find(word) != std::string::npos) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// A signal while demconv runs (waiting on a FIFO nobody writes), of every
// kind, to terrview: it ends by the signal, and demconv with it (SIGKILL of
// terrview too: the child dies with its parent), within seconds, even a
// demconv that ignores SIGTERM and SIGINT; nothing is left on disk.
TEST(TerrviewDem, SignalsDuringTheImportEndTheChildAndLeaveNothing) {
    const std::string folder = FreshFolder("signal");
    const std::string temporary = folder + "/tmp";
    std::filesystem::create_directories(temporary);
    // A terrview whose demconv beside it ignores the polite signals.
    std::filesystem::create_directories(folder + "/stubborn");
    std::filesystem::copy_file(TERRVIEW_BIN, folder + "/stubborn/terrview");
    WriteFile(folder + "/stubborn/demconv",
              "#!/bin/sh\ntrap '' TERM INT HUP QUIT\nwhile :; do sleep 0.05; done\n");
    ASSERT_EQ(chmod((folder + "/stubborn/demconv").c_str(), 0755), 0);
    struct Case {
        const char* terrview; // in folder
        int signal;
    };
    const Case cases[] = {
        {"", SIGTERM},
        {"", SIGINT},
        {"", SIGHUP},
        {"", SIGQUIT},
        {"", SIGKILL},
        {"stubborn/terrview", SIGTERM},
        {"stubborn/terrview", SIGKILL},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string fifo = folder + "/stuck-" + std::to_string(++number) + ".tif";
        SCOPED_TRACE(std::string(c.terrview) + " " + strsignal(c.signal));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string terrview = *c.terrview != '\0' ? folder + "/" + c.terrview : TERRVIEW_BIN;
        const int child =
            StartQuietly({terrview, "--dem", fifo, "--headless", "--frames", "1"}, temporary);
        ASSERT_GT(child, 0);
        // Once demconv runs (its command line names the FIFO).
        bool running = false;
        for (int i = 0; i < 1000 && !running; ++i) {
            running = ProcessesNaming(fifo).size() >= 2;
            usleep(10000);
        }
        ASSERT_TRUE(running);
        const auto start = std::chrono::steady_clock::now();
        kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            gone = ProcessesNaming(fifo).empty();
            usleep(10000);
        }
        EXPECT_TRUE(gone) << "demconv outlived terrview";
        // Two seconds of grace for a child that ignores the request, and room
        // for a loaded machine.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  10.0);
        EXPECT_TRUE(FolderContents(temporary).empty());
    }
}

// The window options after --dem go to demconv; given without --dem they are
// refused. A script from a pipe is read once, so the flight is the same as
// from a file.
TEST(TerrviewDem, WindowOptionsReachDemconvAndAPipedScriptIsReadOnce) {
    const std::string folder = FreshFolder("options");
    WriteJacksboroGeoTiff(folder + "/jacksboro.tif");
    const CommandResult window =
        Terrview(folder, "--dem jacksboro.tif --cells 100 --resampling nearest --size 12 "
                         "--center 36.6,-84.25 /b --headless --frames 1");
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(window.out.rfind("\nLOADING MAPFILE...\n\nMap size =  100 * 100\n", 0), 0u)
        << window.out;
    ASSERT_EQ(Demconv(folder, "jacksboro.tif same.sem --cells 100 --resampling nearest --size 12 "
                              "--center 36.6,-84.25 --quiet")
                  .status,
              0);
    const CommandResult file = Terrview(folder, "same.sem /b --headless --frames 1");
    EXPECT_EQ(window.out, file.out);

    const CommandResult bad =
        Terrview(folder, "--dem jacksboro.tif --cells 79 --headless --frames 1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("demconv: --cells 79: needs a whole number from 80 to 320", 0), 0u)
        << bad.err;
    const CommandResult alone = Terrview(folder, "same.sem --size 5 --headless --frames 1");
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, "terrview: --size chooses the window of --dem FILE: give it with --dem\n");

    WriteFile(folder + "/flight.txt", "press A\nframes 20\nrelease A\ntap Space\nframes 5\n");
    const std::string flight = " --dem jacksboro.tif /b --headless --screenshot ";
    const CommandResult fromFile = Terrview(folder, "--script flight.txt" + flight + "file.png");
    const CommandResult fromPipe =
        Terrview(folder, "--script /dev/stdin" + flight + "pipe.png < flight.txt");
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    const IndexedImage a = ReadIndexedPng(folder + "/file.png");
    const IndexedImage b = ReadIndexedPng(folder + "/pipe.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels);
}

} // namespace
