// Whole-program behaviour of terrview: the real binary, run headless with
// input scripts, judged by its messages, exit status and screenshots.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gif_read.h"
#include "tests/support/png_read.h"
#include "tests/support/test_maps.h"

namespace {

const std::string Terrview = TERRVIEW_BIN;

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// Runs terrview with the display taken away unless asked for.
CommandResult RunViewer(const std::string& args) {
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(Terrview) + " " + args);
}

std::string MakeMap(const std::string& name, MeshMapLayout layout) {
    return WriteFile(WorkPath(name), MeshMapText(layout));
}

std::string MakeScript(const std::string& name, const std::string& text) {
    return WriteFile(WorkPath(name), text);
}

// The failures of the command line and of the map file, with their notes:
// failure_notes_test.cpp.

TEST(TerrviewStartUp, PrintsTheLoadingAndBandProgressText) {
    MeshMapLayout layout;
    layout.size = 200;
    layout.crlf = true;
    const std::string map = MakeMap("map.sem", layout);
    const CommandResult r = RunViewer(Quote(map) + " /b --headless --frames 1");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dots(20, '.');
    const std::string marks(20, 'o');
    // 520" of latitude over 200 rows: 80.2 m; the east-west spacing is more
    // than twice that, so it is replaced.
    EXPECT_EQ(r.out, "\nLOADING MAPFILE...\n\nMap size =  200 * 200\n80 m * 80 mesh\n"
                     "\nReading....\n\n" +
                         dots + "\r" + marks + " \n\n" + marks);
    EXPECT_EQ(r.err, dots + "\r");
}

class TerrviewRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MeshMapLayout layout;
        layout.size = 200;
        map_ = MakeMap("map.sem", layout);
    }
    std::string map_;
};

TEST_F(TerrviewRun, HeadlessFramesEndTheRunAndScreenshotsRepeat) {
    const std::string a = WorkPath("a.png");
    const std::string b = WorkPath("b.png");
    const CommandResult r1 =
        RunViewer(Quote(map_) + " --headless --frames 5 --screenshot " + Quote(a));
    const CommandResult r2 =
        RunViewer(Quote(map_) + " --headless --frames 5 --screenshot " + Quote(b));
    ASSERT_EQ(r1.status, 0) << r1.err;
    ASSERT_EQ(r2.status, 0) << r2.err;
    const IndexedImage image = ReadIndexedPng(a);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.palette.size(), 256u * 3);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    // Row 199 is never presented: it keeps the colour the mode switch left.
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(image.pixels[199 * 320 + x], 0) << x;
    }
}

TEST_F(TerrviewRun, RateTextAppearsOnceTheFirstWindowHasEnded) {
    // At 60 frames a second the 20th tick falls at the boundary of frame 66;
    // frame 67 is the first to have a figure: 66 frames of 40,000 points.
    auto shot = [&](int frames, const std::string& extra, const std::string& name) {
        const std::string path = WorkPath(name);
        const CommandResult r = RunViewer(Quote(map_) + extra + " --headless --frames " +
                                          std::to_string(frames) + " --screenshot " + Quote(path));
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadIndexedPng(path);
    };
    const IndexedImage before = shot(66, "", "66.png");
    const IndexedImage beforeHidden = shot(66, " /b", "66b.png");
    const IndexedImage after = shot(67, "", "67.png");
    const IndexedImage afterHidden = shot(67, " -B", "67b.png");
    ASSERT_TRUE(before.ok && beforeHidden.ok && after.ok && afterHidden.ok);
    EXPECT_EQ(before.pixels, beforeHidden.pixels);
    // "2402KP" in 8 x 8 cells at the top left; nothing else differs.
    bool textDiffers = false;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool same = after.pixels[y * 320 + x] == afterHidden.pixels[y * 320 + x];
            if (y < 8 && x < 48) {
                textDiffers = textDiffers || !same;
            } else {
                ASSERT_TRUE(same) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(textDiffers);
}

TEST_F(TerrviewRun, ScriptRunsAtFrameBoundariesAndEndsWithEsc) {
    const std::string s1 = WorkPath("s1.png");
    const std::string s2 = WorkPath("s2.png");
    const std::string s3 = WorkPath("s3.png");
    const std::string script = MakeScript("run.txt", "# start view\n"
                                                     "frames 2\n"
                                                     "screenshot " +
                                                         s1 +
                                                         "\n"
                                                         "Tap space\n"
                                                         "screenshot " +
                                                         s2 +
                                                         "\n"
                                                         "frames 1\n"
                                                         "SCREENSHOT " +
                                                         s3 + "\n");
    const CommandResult r = RunViewer(Quote(map_) + " /b --headless --script " + Quote(script));
    ASSERT_EQ(r.status, 0) << r.err;
    // The Space typed at a boundary is read by that frame's controls and
    // shows from the next frame on.
    EXPECT_EQ(ReadFile(s1), ReadFile(s2));
    EXPECT_NE(ReadFile(s2), ReadFile(s3));
}

TEST_F(TerrviewRun, BadScriptIsRefusedBeforeTheModeSwitch) {
    const std::string script = MakeScript("bad.txt", "frames 1\npress NoSuchKey\n");
    const CommandResult r = RunViewer(Quote(map_) + " --headless --script " + Quote(script));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("terrview:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(":2"), std::string::npos) << r.err;
}

TEST_F(TerrviewRun, WithoutDisplayNamesHeadlessAndNothingElse) {
    // Without XDG_RUNTIME_DIR the display libraries would complain of their
    // own; standard error holds the loader's dots and the one note only.
    const CommandResult r = RunCommand("env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY " +
                                       Quote(Terrview) + " " + Quote(map_));
    EXPECT_NE(r.status, 0);
    const size_t note = r.err.find("terrview: ");
    ASSERT_NE(note, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find_first_not_of(".\r\n"), note) << r.err;
    EXPECT_EQ(r.err.find('\n', note), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("--headless", note), std::string::npos) << r.err;
}

TEST_F(TerrviewRun, OnATerminalTheLoadingLineIsEndedAtTheEnd) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "script is not installed";
    }
    const std::string marks(20, 'o');
    const std::string bad = WriteFile(WorkPath("bad.pal"), "0 8\n");
    const struct {
        std::string args;
        std::string tail; // the end of what the terminal shows
    } cases[] = {
        {"", marks + "\r\n"},
        // The note ends the loading line first; the run adds no empty line.
        {" /p" + bad, marks + "\r\nterrview: palette file " + bad +
                          " ignored: 0 colours of 8 shades (each must be 1 or more)\r\n"},
    };
    for (const auto& c : cases) {
        // script(1) runs the program on a terminal of its own, which turns a
        // line end into CR LF.
        const CommandResult r = RunCommand(
            "script -qec " + Quote(Terrview + " " + map_ + c.args + " --headless --frames 1") +
            " /dev/null");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail) << c.args;
    }
}

TEST_F(TerrviewRun, WindowUnderXvfbShowsTheSamePicturesAsHeadless) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const std::string headless = WorkPath("headless.png");
    const std::string window = WorkPath("window.png");
    const std::string script = MakeScript("fly.txt", "frames 3\n"
                                                     "press Up\nframes 4\nrelease Up\n"
                                                     "tap space\nframes 2\n"
                                                     "mouse 40 -20\nframes 2\n");
    const CommandResult h = RunViewer(Quote(map_) + " --headless --script " + Quote(script) +
                                      " --screenshot " + Quote(headless));
    ASSERT_EQ(h.status, 0) << h.err;
    const CommandResult w =
        // The display libraries that SDL loads keep some memory to the end of
        // the process, which the leak checker of a sanitizer build would report.
        RunCommand("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                   Quote(Terrview) + " " + Quote(map_) + " --script " + Quote(script) +
                   " --screenshot " + Quote(window));
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(ReadFile(headless), ReadFile(window));
}

} // namespace

namespace {

// The screenshot's palette entry i as a DAC level triple (6 bits each).
std::vector<int> Level(const IndexedImage& image, int i) {
    std::vector<int> rgb;
    for (int c = 0; c < 3; ++c) {
        const int v = image.palette[i * 3 + c];
        EXPECT_EQ(v, ((v >> 2) << 2) | (v >> 6)) << "not an expanded 6-bit level";
        rgb.push_back(v >> 2);
    }
    return rgb;
}

TEST_F(TerrviewRun, PaletteOfTheScreenIsTheRampsOfTheBaseColors) {
    const std::string shot = WorkPath("builtin.png");
    ASSERT_EQ(RunViewer(Quote(map_) + " --headless --frames 1 --screenshot " + Quote(shot)).status,
              0);
    const IndexedImage image = ReadIndexedPng(shot);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(Level(image, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Level(image, 1), (std::vector<int>{0, 0, 60}));
    EXPECT_EQ(Level(image, 2), (std::vector<int>{0, 42, 0})); // kept from the mode switch
    EXPECT_EQ(Level(image, 7), (std::vector<int>{42, 42, 42}));
    EXPECT_EQ(Level(image, 8), (std::vector<int>{5, 30, 5}));
    EXPECT_EQ(Level(image, 15), (std::vector<int>{10, 58, 10}));
    EXPECT_EQ(Level(image, 247), (std::vector<int>{60, 60, 40}));
    EXPECT_EQ(Level(image, 248), (std::vector<int>{0, 0, 0}));
}

TEST_F(TerrviewRun, UnusablePaletteFileIsIgnoredWithANote) {
    const std::string plainShot = WorkPath("plain.png");
    const CommandResult plain =
        RunViewer(Quote(map_) + " --headless --frames 1 --screenshot " + Quote(plainShot));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string missing = WorkPath("missing.pal");
    std::remove(missing.c_str());
    const struct {
        std::string file;
        std::string note;
    } cases[] = {
        {missing, "palette file " + missing + " ignored: No such file or directory"},
        {"", "palette switch without a file name ignored"},
        {WriteFile(WorkPath("comments.pal"), "; nothing but a comment\n"),
         "palette file " + WorkPath("comments.pal") + " ignored: it ends before its header line"},
        {WriteFile(WorkPath("letter.pal"), "x 8\n1 2 3\n"),
         "palette file " + WorkPath("letter.pal") +
             " ignored: its header line does not begin with the number of colours and the "
             "number of shades"},
        {WriteFile(WorkPath("many.pal"), "16 16\n1 2 3\n"),
         "palette file " + WorkPath("many.pal") +
             " ignored: 16 colours of 16 shades are 256, more than the 240 there is room for"},
        {WriteFile(WorkPath("none.pal"), "0 8\n1 2 3\n"),
         "palette file " + WorkPath("none.pal") +
             " ignored: 0 colours of 8 shades (each must be 1 or more)"},
    };
    for (const auto& c : cases) {
        const std::string shot = WorkPath("ignored.png");
        const CommandResult r = RunViewer(Quote(map_) + " /p" + c.file +
                                          " --headless --frames 1 --screenshot " + Quote(shot));
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, plain.out) << c.file;
        // The loading line is still open: the note begins on a line of its own.
        EXPECT_EQ(r.err, plain.err + "\nterrview: " + c.note + "\n") << c.file;
        EXPECT_EQ(ReadFile(shot), ReadFile(plainShot)) << c.file;
    }
}

TEST_F(TerrviewRun, PaletteFileReplacesTheBaseColors) {
    // Two base colours of three shades (green, red, blue per line); a later
    // bad file changes nothing.
    const std::string good =
        WriteFile(WorkPath("good.pal"), "; two colours\n2 3\n10 20 30\n40,50,60\n");
    const std::string bad = WriteFile(WorkPath("bad.pal"), "16 16\n1 2 3\n");
    const std::string shot = WorkPath("file.png");
    ASSERT_EQ(RunViewer(Quote(map_) + " /p" + good + " -P" + bad + " --headless --frames 1" +
                        " --screenshot " + Quote(shot))
                  .status,
              0);
    const IndexedImage image = ReadIndexedPng(shot);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(Level(image, 8), (std::vector<int>{12, 6, 18})); // level x 3 / 5
    EXPECT_EQ(Level(image, 10), (std::vector<int>{20, 10, 30}));
    EXPECT_EQ(Level(image, 11), (std::vector<int>{30, 24, 36}));
    EXPECT_EQ(Level(image, 13), (std::vector<int>{50, 40, 60}));
    EXPECT_EQ(Level(image, 14), (std::vector<int>{63, 63, 21})); // not written: mode default
    // Every pixel of the terrain is one of the six ramp colours or colour 1.
    for (int i = 0; i < 320 * 199; ++i) {
        const int p = image.pixels[i];
        ASSERT_TRUE(p == 0 || p == 1 || (p >= 8 && p <= 13)) << i << ": " << p;
    }
}

} // namespace

namespace {

TEST_F(TerrviewRun, FlyingLowInSurfaceModeIntoTheTerrainStaysSound) {
    // Down into the relief, forward through it, turning and pitching: corners
    // come too near and fall far off the screen in every direction. A
    // sanitizer build of the program would stop on any fault.
    std::string script = "tap Space\nframes 1\npress KPPlus\nframes 40\nrelease KPPlus\n";
    const char* keys[] = {"Up", "A", "I", "Q", "Z", "Down", "K", "D"};
    for (int i = 0; i < 8; ++i) {
        script += std::string("press ") + keys[i] + "\nframes 15\n";
        script += "screenshot " + WorkPath("low" + std::to_string(i) + ".png") + "\n";
        script += std::string("release ") + keys[i] + "\n";
    }
    script += "tap Enter\nframes 1\nmouse 300 200\nframes 20\n";
    const CommandResult r =
        RunViewer(Quote(map_) + " /b --headless --script " + Quote(MakeScript("low.txt", script)));
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 8; ++i) {
        const IndexedImage image = ReadIndexedPng(WorkPath("low" + std::to_string(i) + ".png"));
        ASSERT_TRUE(image.ok) << i;
    }
}

} // namespace

namespace {

const char* FlightScript = "frames 2\n"
                           "press A\nframes 5\nrelease A\n"
                           "tap Space\nframes 1\n"
                           "button left down\nmouse 10 -30\nframes 3\nbutton left up\n"
                           "press RShift\npress K\nframes 4\nrelease K\nrelease RShift\n"
                           "tap Enter\nframes 1\nmouse 64 16\nframes 6\n"
                           "button right down\nframes 1\nbutton right up\nframes 2\n"
                           "type 0c\nframes 3\n";

TEST_F(TerrviewRun, RecordedRunPlaysBackToTheSamePictures) {
    const std::string recording = WorkPath("recording.txt");
    const std::string first = WorkPath("first.png");
    const std::string replay = WorkPath("replay.png");
    const CommandResult r1 = RunViewer(Quote(map_) + " --headless --script " +
                                       Quote(MakeScript("fly.txt", FlightScript)) + " --record " +
                                       Quote(recording) + " --screenshot " + Quote(first));
    ASSERT_EQ(r1.status, 0) << r1.err;
    const CommandResult r2 = RunViewer(Quote(map_) + " --headless --script " + Quote(recording) +
                                       " --screenshot " + Quote(replay));
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_FALSE(ReadFile(first).empty());
    EXPECT_EQ(ReadFile(first), ReadFile(replay));
}

TEST_F(TerrviewRun, GifFramesHoldTheShownScreens) {
    const std::string gif = WorkPath("run.gif");
    std::string script = "frames 3\nscreenshot " + WorkPath("f4.png") + "\n" +
                         "tap Space\npress Left\nframes 5\nscreenshot " + WorkPath("f9.png") +
                         "\nframes 1\n";
    const CommandResult r = RunViewer(Quote(map_) + " --headless --fps 25 --gif " + Quote(gif) +
                                      " --script " + Quote(MakeScript("gif.txt", script)));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<GifFrame> frames = ReadGifFrames(gif);
    ASSERT_EQ(frames.size(), 10u); // one per shown frame, the last ending the run
    for (int k : {4, 9}) {
        const IndexedImage shot = ReadIndexedPng(WorkPath("f" + std::to_string(k) + ".png"));
        ASSERT_TRUE(shot.ok);
        EXPECT_EQ(frames[k - 1].pixels, shot.pixels) << k;
        EXPECT_EQ(frames[k - 1].palette, shot.palette) << k;
        EXPECT_EQ(frames[k - 1].delay, 4) << k; // 25 frames a second
    }
}

} // namespace

namespace {

IndexedImage Shot(const std::string& map, const std::string& args, const std::string& name) {
    const std::string path = WorkPath(name);
    const CommandResult r = RunViewer(Quote(map) + " " + args + " --screenshot " + Quote(path));
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    return ReadIndexedPng(path);
}

TEST_F(TerrviewRun, SwitchesAfterTheMapPath) {
    // 67 frames: the rate figure is on the screen unless /b is given.
    const std::string run = "--headless --frames 67";
    const IndexedImage plain = Shot(map_, run, "plain.png");
    const IndexedImage hidden = Shot(map_, "/b " + run, "hidden.png");
    ASSERT_TRUE(plain.ok && hidden.ok);
    ASSERT_NE(plain.pixels, hidden.pixels);
    // -B and an empty palette path: no figure, the built-in colours.
    EXPECT_EQ(Shot(map_, "-B -P " + run, "bp.png").pixels, hidden.pixels);
    // Another letter and a plain word are ignored; characters after b count for nothing.
    EXPECT_EQ(Shot(map_, "-x word " + run, "xw.png").pixels, plain.pixels);
    EXPECT_EQ(Shot(map_, "/bogus " + run, "bogus.png").pixels, hidden.pixels);
}

TEST_F(TerrviewRun, FramesOptionDrawsExactlyThatManyFrames) {
    for (int frames : {1, 7}) {
        const std::string gif = WorkPath("frames" + std::to_string(frames) + ".gif");
        const CommandResult r = RunViewer(Quote(map_) + " --headless --frames " +
                                          std::to_string(frames) + " --gif " + Quote(gif));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadGifFrames(gif).size(), static_cast<size_t>(frames));
    }
}

TEST(TerrviewSurface, SwitchSHidesTheCellsWithoutData) {
    // Rows 60..99 of a 200 map have no data: colour 1 in surface mode unless /s.
    MeshMapLayout layout;
    layout.size = 200;
    for (int r = 60; r < 100; ++r) {
        layout.absentRows.push_back(r);
    }
    const std::string map = MakeMap("holes.sem", layout);
    const std::string script = MakeScript("surface.txt", "tap Space\nframes 1\n");
    auto colorOne = [](const IndexedImage& image) {
        int count = 0;
        for (int i = 0; i < 320 * 199; ++i) {
            count += image.pixels[i] == 1;
        }
        return count;
    };
    const IndexedImage shown = Shot(map, "/b --headless --script " + Quote(script), "shown.png");
    const IndexedImage hidden =
        Shot(map, "/b /s --headless --script " + Quote(script), "hidden.png");
    ASSERT_TRUE(shown.ok && hidden.ok);
    EXPECT_GT(colorOne(shown), 1000);
    EXPECT_EQ(colorOne(hidden), 0);
}

} // namespace

namespace {

TEST_F(TerrviewRun, CorruptScriptsAreRefusedCleanly) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 151 + 7) & 0xFF);
    }
    const std::string cases[] = {
        binary,
        "frames 1\n" + std::string(100000, 'x') + "\n",
        "frames\n",
        "frames -3\n",
        "frames 99999999999999999999\n",
        "mouse 1\n",
        "mouse 1 2 3\n",
        "button middle down\n",
        std::string("press A\0B\n", 10),
        "type \xC3\xA9\n",
    };
    int n = 0;
    for (const std::string& text : cases) {
        const std::string script = MakeScript("corrupt" + std::to_string(n++) + ".txt", text);
        const CommandResult r = RunViewer(Quote(map_) + " --headless --script " + Quote(script));
        EXPECT_NE(r.status, 0) << n;
        // After the band pass's dots on the console: one message, of a sane length.
        const size_t message = r.err.find("terrview: ");
        ASSERT_NE(message, std::string::npos) << n << ": " << r.err.substr(0, 200);
        EXPECT_LT(r.err.size() - message, 400u) << n;
    }
}

} // namespace

namespace {

TEST_F(TerrviewRun, ScriptEndPressesEscAlsoWhenItIsHeld) {
    // Esc, Space, and the script's end at boundary 1: the end's Esc is the
    // last character typed, so the run ends after frame 1.
    const std::string gif = WorkPath("end.gif");
    const std::string script = MakeScript("esc.txt", "press Esc\ntap Space\n");
    const CommandResult r =
        RunViewer(Quote(map_) + " --headless --script " + Quote(script) + " --gif " + Quote(gif));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadGifFrames(gif).size(), 1u);
}

TEST_F(TerrviewRun, ScreenshotsNeverReachedLeaveNoFile) {
    const std::string reached = WorkPath("reached.png");
    const std::string never = WorkPath("never.png");
    std::remove(never.c_str());
    const std::string script = MakeScript("quit.txt", "frames 2\nscreenshot " + reached +
                                                          "\nquit\nscreenshot " + never + "\n");
    const CommandResult r = RunViewer(Quote(map_) + " --headless --script " + Quote(script));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadIndexedPng(reached).ok);
    EXPECT_EQ(std::fopen(never.c_str(), "rb"), nullptr);
}

} // namespace

namespace {

TEST_F(TerrviewRun, HoldActsOnHeldKeyControlsAndTapDoesNot) {
    // Home resets the view only while it is held: after a turn, `hold Home 1`
    // gives the view of Home without the turn; `tap Home` leaves the turn.
    auto run = [this](const std::string& name, const std::string& text) {
        const std::string script = MakeScript(name + ".txt", "frames 1\n" + text);
        return Shot(map_, "/b --headless --script " + Quote(script), name + ".png").pixels;
    };
    const std::string turn = "hold A 6\n";
    const std::vector<uint8_t> home = run("home", "hold Home 1\nframes 6\n");
    const std::vector<uint8_t> turned = run("turned", turn + "frames 1\n");
    ASSERT_FALSE(home.empty());
    ASSERT_NE(turned, home);
    EXPECT_EQ(run("tapped", turn + "tap Home\nframes 1\n"), turned);
    EXPECT_EQ(run("held", turn + "hold Home 1\n"), home);
}

TEST_F(TerrviewRun, ScriptAndOutputFaultsAreToldBeforeTheMapIsLoaded) {
    const std::string folder = WorkPath("out");
    std::filesystem::create_directories(folder);
    const std::string bad = MakeScript("bad.txt", "frames 1\nhold Home\n");
    const std::string good = MakeScript("good.txt", "frames 1\n");
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--script " + Quote(bad), bad + ":2: missing key name or number of frames: hold KEY N"},
        {"--frames 1 --gif " + Quote(folder), "cannot write " + folder + ": Is a directory"},
        {"--script " + Quote(good) + " --record /nonexistent/r.txt",
         "cannot write /nonexistent/r.txt: No such file or directory"},
        {"--frames 1 --screenshot /nonexistent/s.png",
         "cannot write /nonexistent/s.png: No such file or directory"},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunViewer(Quote(map_) + " --headless " + c.args);
        EXPECT_EQ(r.status, 1) << c.args; // a failure of the work
        EXPECT_EQ(r.out, "") << c.args;   // not even the loading line
        EXPECT_EQ(r.err, "terrview: " + c.message + "\n") << c.args;
    }
}

// Starts terrview with its output into files, returning its process id.
pid_t StartViewer(const std::vector<std::string>& args, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(Terrview.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(Terrview.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The names in a folder.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the run has written frames into its GIF (a temporary file in
// the folder; the check of the folder before the load leaves one empty).
bool RunHasBegun(const std::string& folder) {
    for (int i = 0; i < 1000; ++i) {
        for (const std::string& name : FolderNames(folder)) {
            std::error_code error;
            const auto size = std::filesystem::file_size(folder + "/" + name, error);
            if (name.find(".terrview-") != std::string::npos && !error && size > 0) {
                return true;
            }
        }
        usleep(10000);
    }
    return false;
}

TEST_F(TerrviewRun, SignalsEndTheRunAsEscDoesAndASecondOneLeavesNoFile) {
    const struct {
        std::vector<int> signals;
        std::vector<int> statuses; // either, when the second signal ends the program
        bool second;
    } cases[] = {
        {{SIGINT}, {130}, false},
        {{SIGTERM}, {143}, false},
        {{SIGHUP}, {129}, false},
        {{SIGQUIT}, {131}, false},
        {{SIGPIPE}, {141}, false},
        {{SIGINT, SIGTERM}, {130, 143}, true},
        {{SIGHUP, SIGPIPE}, {129, 141}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = WorkPath("run" + std::to_string(++n));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const pid_t pid =
            StartViewer({map_, "--headless", "--frames", "100000000", "--gif", folder + "/run.gif",
                         "--record", folder + "/run.txt", "--screenshot", folder + "/end.png"},
                        WorkPath("log" + std::to_string(n)));
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(RunHasBegun(folder)) << n;
        // Stopped while the signals are sent, the program meets them all
        // before it runs on: the second finds the files unfinished.
        kill(pid, SIGSTOP);
        for (int number : c.signals) {
            kill(pid, number);
        }
        kill(pid, SIGCONT);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        ASSERT_TRUE(WIFEXITED(raw)) << n;
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), WEXITSTATUS(raw)),
                  c.statuses.end())
            << n << ": " << WEXITSTATUS(raw);
        if (!c.second) {
            EXPECT_EQ(FolderNames(folder),
                      (std::vector<std::string>{"end.png", "run.gif", "run.txt"}))
                << n;
            // Complete files: the GIF decodes to its last frame, the
            // recording plays back, the screenshot reads.
            const std::vector<GifFrame> frames = ReadGifFrames(folder + "/run.gif");
            const IndexedImage end = ReadIndexedPng(folder + "/end.png");
            ASSERT_FALSE(frames.empty()) << n;
            ASSERT_TRUE(end.ok) << n;
            EXPECT_EQ(frames.back().pixels, end.pixels) << n;
            const std::string replay = folder + "/replay.gif";
            const CommandResult r =
                RunViewer(Quote(map_) + " --headless --script " + Quote(folder + "/run.txt") +
                          " --gif " + Quote(replay));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadGifFrames(replay).size(), frames.size()) << n;
        } else {
            // (The system delivers the pending signals in its own order.)
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{}) << n;
        }
    }
}

} // namespace
