// Scripted headless flights whose every shown frame, final screenshot and
// standard output must stay exactly as they were when the digests in
// digests.txt were made. The digests are of the decoded pictures (colour
// indices and palette of each frame), not of the file bytes, so the files may
// be encoded differently as long as every picture stays the same.
//
// Every flight runs on each vector target this machine has (TERRVIEW_SIMD),
// the scalar one (the plain references) included, and with 1, 2, 3 and 4
// threads drawing (--threads), against the same digests.
//
// To make the digests afresh (only when a change of the pictures is meant),
// run the test binary with EXACTNESS_RECORD=FILE: every flight appends its
// line to FILE and passes (on the scalar target with one thread only, so one
// line each).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gif_read.h"
#include "tests/support/png_read.h"
#include "tests/support/test_maps.h"
#include "tests/support/vector_targets.h"

namespace {

const std::string Terrview = TERRVIEW_BIN;

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// 64-bit FNV-1a over a run of bytes, continuing from `hash`.
uint64_t Digest(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return hash;
}

constexpr uint64_t DigestStart = 0xcbf29ce484222325ull;

uint64_t DigestPicture(uint64_t hash, const std::vector<uint8_t>& pixels,
                       const std::vector<uint8_t>& palette) {
    hash = Digest(hash, pixels.data(), pixels.size());
    return Digest(hash, palette.data(), palette.size());
}

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Writes a shared input file under a name of this process and renames it into
// place, so that flights running at once never read a half-written file.
std::string WriteShared(const std::string& name, const std::string& text) {
    const std::string path = std::string(TEST_WORK_DIR) + "/" + name;
    const std::string own = path + "." + std::to_string(getpid());
    WriteFile(own, text);
    std::rename(own.c_str(), path.c_str());
    return path;
}

// The 801 x 801 map of the test-file generators.
std::string Map801() {
    static const std::string path = WriteShared("exactness-801.sem", MeshMapText(RidgeMap801()));
    return path;
}

std::string PaletteFile() {
    static const std::string path =
        WriteShared("exactness.pal", "; twelve colours of eight shades\n12 8\n"
                                     "10 5 40\n20 10 30\n30 20 20\n40 30 10\n"
                                     "50 40 5\n60 50 0\n5 60 10\n15 45 25\n"
                                     "25 35 35\n35 25 45\n45 15 55\n63 63 63\n");
    return path;
}

struct Flight {
    const char* name;
    const char* map;      // "sample" (the bundled terrain) or "801"
    const char* switches; // terrview's own switches after the map
    const char* script;
};

// Test listings name a flight by its name rather than by its bytes.
void PrintTo(const Flight& flight, std::ostream* out) {
    *out << flight.name;
}

const Flight Flights[] = {
    // The start view, the rate figure once it appears, moving and zooming.
    {"points-start", "sample", "",
     "frames 70\npress Up\nframes 12\nrelease Up\npress J\nframes 10\nrelease J\n"
     "press Z\nframes 8\nrelease Z\npress LShift\npress A\nframes 8\nrelease A\n"
     "release LShift\nframes 2\n"},
    // Surface mode: turns of camera and model, the light, zoom out.
    {"surface-turns", "sample", "/b",
     "tap Space\nframes 4\npress A\nframes 10\nrelease A\npress F1\nframes 3\nrelease F1\n"
     "press F4\nframes 3\nrelease F4\npress U\nframes 6\nrelease U\npress LShift\npress W\n"
     "frames 6\nrelease W\nrelease LShift\npress X\nframes 6\nrelease X\nframes 1\n"},
    // Cells without data left out by the switch, then shown again by the key.
    {"surface-hidden", "801", "/s /b",
     "tap Space\nframes 3\npress L\nframes 6\nrelease L\ntap C\nframes 3\npress Up\n"
     "frames 6\nrelease Up\ntap C\nframes 2\n"},
    {"points-801", "801", "/b",
     "frames 2\npress D\nframes 8\nrelease D\npress Down\nframes 6\nrelease Down\nframes 1\n"},
    // A palette file of its own, a missing one before it; both modes.
    {"palette-file", "sample", "/pno-such.pal /p@PALETTE@ /b",
     "frames 3\ntap Space\nframes 3\npress F2\nframes 4\nrelease F2\npress F3\nframes 3\n"
     "release F3\nframes 1\n"},
    // Flight mode steered by the mouse, altitude hold, the look offset.
    {"flight", "sample", "",
     "tap Enter\nframes 5\nmouse 60 0\nframes 10\nmouse -30 20\nframes 8\ntap 0\nframes 5\n"
     "tap Space\nbutton left down\nmouse 40 0\nframes 4\nbutton left up\nbutton right down\n"
     "frames 1\nbutton right up\nframes 6\npress RShift\nframes 3\nrelease RShift\nframes 3\n"},
    // Low over the terrain, looking across it: large cells near the camera.
    {"surface-low", "sample", "/b",
     "tap Space\nframes 1\npress KPPlus\nframes 40\nrelease KPPlus\npress Up\nframes 20\nrelease "
     "Up\n"
     "press J\nframes 8\nrelease J\npress I\nframes 4\nrelease I\nframes 1\n"},
    {"points-low", "sample", "/b",
     "press KPPlus\nframes 40\nrelease KPPlus\npress Up\nframes 20\nrelease Up\npress L\n"
     "frames 8\nrelease L\nframes 1\n"},
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The line of digests.txt: name, frame count, digest of all frames, of the
// screenshot, of standard output; flown on the given vector target with the
// given number of threads drawing.
std::string FlightLine(const Flight& flight, VectorTarget target, int threads) {
    const std::string base = std::string(TEST_WORK_DIR) + "/exactness-" + flight.name + "-" +
                             VectorTargetName(target) + "-" + std::to_string(threads);
    const std::string script = WriteFile(base + ".txt", flight.script);
    const std::string map = std::string(flight.map) == "801" ? Map801() : SAMPLE_MAP;
    const std::string switches = Replace(flight.switches, "@PALETTE@", PaletteFile());
    const CommandResult r = RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY TERRVIEW_SIMD=" + std::string(VectorTargetName(target)) +
        " " + Quote(Terrview) + " " + Quote(map) + " " + switches + " --threads " +
        std::to_string(threads) + " --headless --script " + Quote(script) + " --gif " +
        Quote(base + ".gif") + " --screenshot " + Quote(base + ".png"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<GifFrame> frames = ReadGifFrames(base + ".gif");
    uint64_t all = DigestStart;
    for (const GifFrame& frame : frames) {
        EXPECT_EQ(frame.pixels.size(), 320u * 200u);
        EXPECT_EQ(frame.palette.size(), 256u * 3u);
        all = DigestPicture(all, frame.pixels, frame.palette);
    }
    const IndexedImage shot = ReadIndexedPng(base + ".png");
    EXPECT_TRUE(shot.ok);
    const uint64_t screenshot = DigestPicture(DigestStart, shot.pixels, shot.palette);
    const uint64_t out =
        Digest(DigestStart, reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size());
    return std::string(flight.name) + " " + std::to_string(frames.size()) + " " + Hex(all) + " " +
           Hex(screenshot) + " " + Hex(out);
}

std::string RecordedLine(const std::string& name) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/exactness/digests.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + " ", 0) == 0) {
            return line;
        }
    }
    return "";
}

using FlightParam = std::tuple<Flight, VectorTarget, int>;

class ExactFlight : public ::testing::TestWithParam<FlightParam> {};

TEST_P(ExactFlight, EveryFrameAndTheScreenshotAreAsRecorded) {
    const auto& [flight, target, threads] = GetParam();
    if (const char* record = std::getenv("EXACTNESS_RECORD")) {
        if (target == VectorTarget::Scalar && threads == 1) {
            std::ofstream(record, std::ios::app) << FlightLine(flight, target, threads) << "\n";
        }
        return;
    }
    EXPECT_EQ(FlightLine(flight, target, threads), RecordedLine(flight.name));
}

INSTANTIATE_TEST_SUITE_P(Flights, ExactFlight,
                         ::testing::Combine(::testing::ValuesIn(Flights),
                                            ::testing::ValuesIn(VectorTargetsHere()),
                                            ::testing::Values(1, 2, 3, 4)),
                         [](const ::testing::TestParamInfo<FlightParam>& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& ch : name) {
                                 if (ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name + "_" + VectorTargetName(std::get<1>(info.param)) + "_" +
                                    std::to_string(std::get<2>(info.param)) + "_threads";
                         });

} // namespace
