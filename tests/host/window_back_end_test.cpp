// The window back end: refused without a display, the same screens as a
// headless run when a display is there, the picture's place in the window,
// and the window's own keys (F11, F12) on a real X display, in the process
// and with the whole program driven by xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/png_read.h"
#include "tests/support/test_maps.h"
#include "viewer/host/back_end.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/host/window_back_end_testing.h"
#include "viewer/pc/pc.h"

namespace {

// A little run: a picture that changes with every frame and with the keys
// the script types, and a palette change on the way.
void DrawRun() {
    BiosSetVideoMode(0x13);
    for (int frame = 0; frame < 200; ++frame) {
        uint8_t* screen = VgaMemory();
        for (int i = 0; i < 64000; ++i) {
            screen[i] = static_cast<uint8_t>(i / 320 + frame);
        }
        OutPort(0x3C8, static_cast<uint8_t>(frame));
        OutPort(0x3C9, 63);
        OutPort(0x3C9, 0);
        OutPort(0x3C9, 0);
        FrameBoundary();
        bool esc = false;
        while (BiosKeyWaiting()) {
            const int c = BiosReadKey();
            esc = esc || c == 27;
            screen[frame] = static_cast<uint8_t>(c);
        }
        if (esc) {
            break;
        }
    }
    BiosSetVideoMode(3);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool LeaksChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LeaksChecked = true;
#else
constexpr bool LeaksChecked = false;
#endif
#else
constexpr bool LeaksChecked = false;
#endif

bool HaveCommand(const std::string& name) {
    return RunCommand("command -v " + name).status == 0;
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// xvfb-run with a virtual display of its own. Its search for a free display
// number starts at a number of this process, so that tests started together
// seldom try the same one.
std::string XvfbRun() {
    const int from = 100 + std::stoi(std::filesystem::read_symlink("/proc/self").string()) % 800;
    return "xvfb-run -a -n " + std::to_string(from) + " -s '-screen 0 2560x2048x24' ";
}

enum class WindowTestRun { Here, DoneInChild, SkippedInChild, NoDisplay };

// Where a test that opens a window runs. When xvfb-run is there, the test
// runs again, alone, in a child process on a display of its own: no other
// test's window can take the keyboard focus from it. A sanitizer build does
// the same on the display it has, with the leak checker off in the child:
// the display libraries that SDL loads keep memory to the process end.
WindowTestRun WhereWindowTestRuns() {
    if (std::getenv("TERRVIEW_WINDOW_CHILD") != nullptr) {
        return WindowTestRun::Here;
    }
    const bool xvfb = HaveCommand("xvfb-run");
    if (!xvfb && std::getenv("DISPLAY") == nullptr) {
        return WindowTestRun::NoDisplay;
    }
    if (!xvfb && !LeaksChecked) {
        return WindowTestRun::Here;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const CommandResult r =
        RunCommand((xvfb ? XvfbRun() : std::string()) +
                   "env ASAN_OPTIONS=detect_leaks=0 TERRVIEW_WINDOW_CHILD=1 " + Quote(self) +
                   " --gtest_filter=" + info->test_suite_name() + "." + info->name());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (r.out.find("[  SKIPPED ] ") != std::string::npos) {
        return WindowTestRun::SkippedInChild;
    }
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
    return WindowTestRun::DoneInChild;
}

// The first lines of a test that opens a window.
#define RUN_WITH_A_DISPLAY()                                                                       \
    switch (WhereWindowTestRuns()) {                                                               \
    case WindowTestRun::NoDisplay:                                                                 \
        GTEST_SKIP() << "no display and no xvfb-run";                                              \
    case WindowTestRun::SkippedInChild:                                                            \
        GTEST_SKIP() << "skipped in the child process";                                            \
    case WindowTestRun::DoneInChild:                                                               \
        return;                                                                                    \
    case WindowTestRun::Here:                                                                      \
        break;                                                                                     \
    }

// Runs an xdotool command on this process's window (found as the window of
// the shell's parent, so that no other window on the display can take it);
// its output. (xdotool's search by name does not read the UTF-8 title.)
CommandResult OnOwnWindow(const std::string& command) {
    return RunCommand("timeout 30 xdotool search --all --sync --pid $PPID --class '' " + command);
}

class WindowBackEndTest : public ::testing::Test {
  protected:
    void TearDown() override {
        HostFinish();
        HostResetMachine();
    }
};

TEST_F(WindowBackEndTest, NoDisplayNamesHeadless) {
    // Without XDG_RUNTIME_DIR as well, the display libraries would complain
    // of their own if the back end let them try.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
        }
        unsetenv(name);
    }
    testing::internal::CaptureStderr();
    const int status = TakeAndPrepare({"--frames", "3"});
    const std::string err = testing::internal::GetCapturedStderr();
    for (const auto& [name, value] : saved) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    EXPECT_NE(status, 0);
    EXPECT_EQ(err.find("terrview: "), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(BiosReadVideoMode(), 3);
}

TEST_F(WindowBackEndTest, ScriptRunShowsWhatHeadlessShows) {
    RUN_WITH_A_DISPLAY();
    const std::string script =
        WriteFile(WorkPath("s.txt"), "frames 3\ntype ab\nframes 2\nscreenshot " +
                                         WorkPath("mid.png") + "\nframes 4\n");
    const std::string headless = WorkPath("headless.png");
    const std::string window = WorkPath("window.png");
    ASSERT_EQ(TakeAndPrepare({"--headless", "--script", script, "--screenshot", headless}), 0);
    DrawRun();
    ASSERT_EQ(HostFinish(), 0);
    const std::string middle = ReadFile(WorkPath("mid.png"));
    ASSERT_EQ(TakeAndPrepare({"--script", script, "--screenshot", window, "--fps", "0"}), 0);
    DrawRun();
    ASSERT_EQ(HostFinish(), 0);
    EXPECT_FALSE(ReadFile(headless).empty());
    EXPECT_EQ(ReadFile(headless), ReadFile(window));
    EXPECT_EQ(middle, ReadFile(WorkPath("mid.png")));
}

TEST(WindowPicture, WholeMultipleWithABorderOrTheLargestAreaOfTheAspect) {
    struct Case {
        int width, height;
        bool square, integer;
        PictureRect expected;
    };
    const Case cases[] = {
        // --integer-scaling: the largest whole multiple, centred.
        {640, 480, false, true, {0, 0, 640, 480}},
        {640, 400, true, true, {0, 0, 640, 400}},
        {1000, 600, false, true, {180, 60, 640, 480}},   // the height limits the scale to 2
        {1920, 1080, false, true, {320, 60, 1280, 960}}, // 4 x 320 x 240
        {1920, 1080, true, true, {160, 40, 1600, 1000}}, // 5 x 320 x 200
        {639, 479, false, true, {159, 119, 320, 240}},   // just short of scale 2
        // Smooth: the largest area of the picture's aspect.
        {640, 480, false, false, {0, 0, 640, 480}},
        {1000, 600, false, false, {100, 0, 800, 600}},
        {1920, 1080, false, false, {240, 0, 1440, 1080}},
        {1920, 1080, true, false, {96, 0, 1728, 1080}},
        {639, 479, false, false, {0, 0, 638, 479}},
        {700, 1000, false, false, {0, 237, 700, 525}},
        // Below one multiple both fit the area.
        {319, 1000, false, true, {0, 380, 319, 239}},
        {200, 100, false, true, {33, 0, 133, 100}},
        {200, 100, false, false, {33, 0, 133, 100}},
        {0, 0, false, false, {0, 0, 0, 0}}, // minimised
    };
    for (const Case& c : cases) {
        const PictureRect r = WindowPictureRect(c.width, c.height, c.square, c.integer);
        EXPECT_EQ(
            (std::vector<int>{r.x, r.y, r.width, r.height}),
            (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.width << " x " << c.height << (c.square ? " square" : "")
            << (c.integer ? " integer" : "");
    }
}

// Starts SDL's video; the usable size of the display.
void StartVideo(int& width, int& height) {
    std::string reason;
    ASSERT_TRUE(WindowBackEnd.start(reason)) << reason;
    ASSERT_TRUE(WindowDisplaySize(width, height));
}

TEST_F(WindowBackEndTest, OpensAtTheScaledSize) {
    RUN_WITH_A_DISPLAY();
    // A scale larger than the display allows is reduced to the largest
    // that fits, with a note.
    int usableWidth = 0;
    int usableHeight = 0;
    ASSERT_NO_FATAL_FAILURE(StartVideo(usableWidth, usableHeight));
    const int fits = std::min(usableWidth / 320, usableHeight / 240);
    ASSERT_GE(fits, 1);
    ASSERT_LT(fits, 16);
    const std::string reduced = "terrview: --scale 16 does not fit the display (" +
                                std::to_string(usableWidth) + " x " + std::to_string(usableHeight) +
                                "); using " + std::to_string(fits) + "\n";
    const struct Case {
        std::vector<std::string> words;
        int width, height;
        std::string note;
    } cases[] = {{{"--scale", "2"}, 640, 480, ""},
                 {{"--scale", "2", "--square-pixels"}, 640, 400, ""},
                 {{"--scale", "1"}, 320, 240, ""},
                 {{"--scale", "16"}, 320 * fits, 240 * fits, reduced}};
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {"--frames", "1", "--fps", "0"});
        ASSERT_EQ(TakeAndPrepare(words), 0);
        int width = 0;
        int height = 0;
        EXPECT_FALSE(WindowSize(width, height)); // no window before mode 13h
        testing::internal::CaptureStderr();
        BiosSetVideoMode(0x13);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.note);
        ASSERT_TRUE(WindowSize(width, height));
        EXPECT_EQ(width, c.width) << c.words.back();
        EXPECT_EQ(height, c.height) << c.words.back();
        // Leaving mode 13h closes the window; SDL stays up for the next case
        // (stopping and starting it again in one process is not always sound
        // on a virtual display).
        BiosSetVideoMode(3);
        EXPECT_FALSE(WindowSize(width, height));
    }
}

// Frame boundaries, a tenth of a second apart, until the window's drawing
// area is width x height (or some five seconds have gone); what it shows.
std::vector<uint32_t> ShownAt(int width, int height) {
    std::vector<uint32_t> argb;
    int w = 0;
    int h = 0;
    for (int i = 0; i < 50; ++i) {
        FrameBoundary();
        if (WindowReadPixels(argb, w, h) && w == width && h == height) {
            return argb;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the window stayed " << w << " x " << h;
    return {};
}

// A window of each whole multiple of the picture that fits the display, 4:3
// and with square pixels, shows under the centre of each of its pixels the
// screen pixel there: with the renderer the program picks, and with the
// OpenGL and the software renderer named (SDL falls back to another where
// one is not there).
TEST_F(WindowBackEndTest, WholeMultiplesShowTheScreenPixelUnderEachPixelsCentre) {
    RUN_WITH_A_DISPLAY();
    int usableWidth = 0;
    int usableHeight = 0;
    ASSERT_NO_FATAL_FAILURE(StartVideo(usableWidth, usableHeight));
    // Every DAC entry a colour of its own; neighbouring screen pixels, across
    // and down, in different entries.
    uint32_t argb[256];
    const auto expand = [](uint32_t v) { return (v << 2) | (v >> 4); };
    for (uint32_t i = 0; i < 256; ++i) {
        argb[i] = 0xFF000000u | expand(i % 64) << 16 | expand(i / 64 * 16) << 8;
    }
    const auto color = [](int x, int y) { return static_cast<uint8_t>(x + 7 * y); };
    for (const char* renderer : {"", "opengl", "software"}) {
        if (renderer[0] != '\0') {
            setenv("SDL_RENDER_DRIVER", renderer, 1);
        }
        for (const bool square : {false, true}) {
            const int pictureHeight = square ? 200 : 240;
            for (int scale = 1; 320 * scale <= usableWidth && pictureHeight * scale <= usableHeight;
                 ++scale) {
                SCOPED_TRACE(std::string(renderer) + (square ? " square" : "") + " scale " +
                             std::to_string(scale));
                std::vector<std::string> words = {"--scale", std::to_string(scale), "--fps", "0"};
                if (square) {
                    words.push_back("--square-pixels");
                }
                ASSERT_EQ(TakeAndPrepare(words), 0);
                BiosSetVideoMode(0x13);
                OutPort(0x3C8, 0);
                for (uint32_t i = 0; i < 256; ++i) {
                    OutPort(0x3C9, static_cast<uint8_t>(i % 64));
                    OutPort(0x3C9, static_cast<uint8_t>(i / 64 * 16));
                    OutPort(0x3C9, 0);
                }
                for (int i = 0; i < 64000; ++i) {
                    VgaMemory()[i] = color(i % 320, i / 320);
                }
                const int width = 320 * scale;
                const int height = pictureHeight * scale;
                const std::vector<uint32_t> shown = ShownAt(width, height);
                ASSERT_EQ(shown.size(), static_cast<size_t>(width) * height);
                int wrong = 0;
                for (int y = 0; y < height && wrong == 0; ++y) {
                    // The screen row under the centre of window row y.
                    const int row = (2 * y + 1) * 200 / (2 * height);
                    for (int x = 0; x < width; ++x) {
                        if (shown[static_cast<size_t>(y) * width + x] !=
                            argb[color(x / scale, row)]) {
                            ADD_FAILURE() << "window pixel " << x << ", " << y;
                            ++wrong;
                            break;
                        }
                    }
                }
                BiosSetVideoMode(3);
            }
        }
    }
    unsetenv("SDL_RENDER_DRIVER");
}

TEST_F(WindowBackEndTest, ResizedWindowIsFilledSmoothlyOrKeepsTheBorder) {
    if (!HaveCommand("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    RUN_WITH_A_DISPLAY();
    constexpr uint32_t Red = 0xFFAA0000;   // colour 4 of the default palette
    constexpr uint32_t White = 0xFFFFFFFF; // colour 15
    const struct {
        bool integer;
        PictureRect picture; // in a 1000 x 600 window
    } cases[] = {{false, {100, 0, 800, 600}}, {true, {180, 60, 640, 480}}};
    for (const auto& c : cases) {
        const std::string shot = WorkPath("resized.png");
        std::vector<std::string> words = {"--scale", "1", "--fps", "0", "--screenshot", shot};
        if (c.integer) {
            words.push_back("--integer-scaling");
        }
        ASSERT_EQ(TakeAndPrepare(words), 0);
        BiosSetVideoMode(0x13);
        // Columns of red and white: a smooth scale blends them.
        for (int i = 0; i < 64000; ++i) {
            VgaMemory()[i] = i % 2 == 0 ? 4 : 15;
        }
        FrameBoundary();
        ASSERT_EQ(OnOwnWindow("windowsize --sync %1 1000 600").status, 0);
        const std::vector<uint32_t> shown = ShownAt(1000, 600);
        ASSERT_EQ(shown.size(), 1000u * 600);
        int left = 1000, top = 600, right = -1, bottom = -1;
        bool blended = false;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 1000; ++x) {
                const uint32_t p = shown[static_cast<size_t>(y) * 1000 + x];
                if (p == 0xFF000000) {
                    continue;
                }
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                blended = blended || (p != Red && p != White);
            }
        }
        EXPECT_EQ((std::vector<int>{left, top, right - left + 1, bottom - top + 1}),
                  (std::vector<int>{c.picture.x, c.picture.y, c.picture.width, c.picture.height}))
            << (c.integer ? "integer" : "smooth");
        EXPECT_EQ(blended, !c.integer);
        // Leaving mode 13h closes the window; SDL stays up for the next case.
        BiosSetVideoMode(3);
    }
    ASSERT_EQ(HostFinish(), 0);
    // Screenshots are the screen itself, whatever the window's size.
    const IndexedImage image = ReadIndexedPng(WorkPath("resized.png"));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
}

TEST_F(WindowBackEndTest, TitleNamesTheMapAndHowToReleaseTheMouse) {
    if (!HaveCommand("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    RUN_WITH_A_DISPLAY();
    ASSERT_EQ(TakeAndPrepare({"maps/jacksboro.sem", "--scale", "1", "--fps", "0"}), 0);
    BiosSetVideoMode(0x13);
    FrameBoundary();
    EXPECT_EQ(OnOwnWindow("getwindowname %1").out,
              "terrview \u2014 jacksboro.sem \u2014 Ctrl+F10 releases the mouse\n");
    ASSERT_EQ(OnOwnWindow("key --window %1 ctrl+F10").status, 0);
    std::string title;
    for (int i = 0; i < 50 && title != "terrview \u2014 jacksboro.sem\n"; ++i) {
        FrameBoundary();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        title = OnOwnWindow("getwindowname %1").out;
    }
    EXPECT_EQ(title, "terrview \u2014 jacksboro.sem\n");
}

// Boundaries, a tenth of a second apart, until `count` characters wait in the
// BIOS buffer or some five seconds have gone; returns the characters read.
std::vector<int> CharactersWithin(size_t count) {
    std::vector<int> read;
    for (int i = 0; i < 50 && read.size() < count; ++i) {
        FrameBoundary();
        while (BiosKeyWaiting()) {
            read.push_back(BiosReadKey());
        }
        if (read.size() < count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return read;
}

// Sends keys straight to this process's window.
bool SendKeys(const std::string& keys) {
    const CommandResult sent = OnOwnWindow("key --window %1 " + keys);
    EXPECT_EQ(sent.status, 0) << sent.err;
    return sent.status == 0;
}

// Makes a fresh folder the current one for as long as it lives.
struct InFreshFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFreshFolder(const std::filesystem::path& folder) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
    }
    ~InFreshFolder() { std::filesystem::current_path(before); }
};

TEST_F(WindowBackEndTest, FullScreenAndScreenshotKeysActAndReachTheMachine) {
    if (!HaveCommand("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    RUN_WITH_A_DISPLAY();
    // F12 writes into the current folder: a fresh one.
    const InFreshFolder here(WorkPath("shots"));

    ASSERT_EQ(TakeAndPrepare({"--scale", "1", "--fps", "0"}), 0);
    BiosSetVideoMode(0x13);
    VgaMemory()[0] = 7;
    FrameBoundary();
    EXPECT_FALSE(WindowFullscreen());
    ASSERT_TRUE(SendKeys("F11 F12"));
    // F11 and F12 each type 0 and their scan code, 57h and 58h.
    EXPECT_EQ(CharactersWithin(4), (std::vector<int>{0, 0x57, 0, 0x58}));
    EXPECT_TRUE(WindowFullscreen());
    const IndexedImage shot = ReadIndexedPng("terrview-0001.png");
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(shot.pixels[0], 7);

    ASSERT_TRUE(SendKeys("F11 F12"));
    EXPECT_EQ(CharactersWithin(4).size(), 4u);
    EXPECT_FALSE(WindowFullscreen());
    EXPECT_TRUE(std::filesystem::exists("terrview-0002.png"));
    EXPECT_EQ(HostFinish(), 0);
}

TEST_F(WindowBackEndTest, ScreenshotKeyFailureIsToldAndTheRunGoesOn) {
    if (!HaveCommand("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    RUN_WITH_A_DISPLAY();
    // A current folder that is gone: no file can be made in it.
    const std::filesystem::path folder = WorkPath("gone");
    const InFreshFolder here(folder);
    std::filesystem::remove(folder);

    ASSERT_EQ(TakeAndPrepare({"--scale", "1", "--fps", "0"}), 0);
    BiosSetVideoMode(0x13);
    FrameBoundary();
    // (The shell that sends the keys has its own words about the folder.)
    ASSERT_TRUE(SendKeys("F12"));
    testing::internal::CaptureStderr();
    const std::vector<int> typed = CharactersWithin(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(typed, (std::vector<int>{0, 0x58}));
    EXPECT_EQ(err, "terrview: cannot write terrview-0001.png: No such file or directory\n");
    // The run goes on and takes keys; its end tells of the failed file.
    ASSERT_TRUE(SendKeys("Escape"));
    EXPECT_EQ(CharactersWithin(1), (std::vector<int>{27}));
    BiosSetVideoMode(3);
    EXPECT_EQ(HostFinish(), 1);
}

// Rows 8 and below: the picture without the rate text, which a real-time run
// shows with figures of its own.
std::vector<uint8_t> BelowRateText(const IndexedImage& image) {
    if (!image.ok) {
        return {};
    }
    return std::vector<uint8_t>(image.pixels.begin() + 8 * image.width, image.pixels.end());
}

// The whole program in a window, driven by real X input: the mouse and a key
// reach it, F12 takes screenshots, F11 goes to full screen and back, and Esc
// ends the run with status 0.
TEST(WindowProgram, KeysAndMouseReachTheProgramAndEscEndsIt) {
    // A display of its own when xvfb-run is there: no other test's window can
    // take the keyboard focus away.
    std::string display;
    if (HaveCommand("xvfb-run")) {
        display = XvfbRun();
    } else if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display and no xvfb-run";
    }
    if (!HaveCommand("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    if (!std::filesystem::exists(TERRVIEW_BIN)) {
        GTEST_SKIP() << "terrview is not built";
    }
    MeshMapLayout layout;
    layout.size = 200;
    const std::string map = WriteFile(WorkPath("map.sem"), MeshMapText(layout));
    const std::string start = WorkPath("start.png");
    ASSERT_EQ(RunCommand(Quote(TERRVIEW_BIN) + " " + Quote(map) +
                         " --headless --frames 1 --screenshot " + Quote(start))
                  .status,
              0);
    const std::filesystem::path folder = WorkPath("run");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);

    // Generous waits: each step has a second or more to reach the program.
    // --frames is only a safety net far beyond the script's length. The
    // display libraries keep memory to the process end, which a sanitizer
    // build's leak checker would report.
    const std::string script =
        "cd " + Quote(folder.string()) +
        " || exit 90\n"
        "ASAN_OPTIONS=detect_leaks=0 " +
        Quote(TERRVIEW_BIN) + " " + Quote(map) +
        " --scale 2 --frames 7200 --screenshot end.png >out.txt 2>err.txt &\n"
        "pid=$!\n"
        "wid=$(timeout 30 xdotool search --all --sync --pid $pid --class '' | head -n 1)\n"
        "[ -n \"$wid\" ] || { kill $pid; echo no window; exit 91; }\n"
        "timeout 10 xdotool windowfocus --sync $wid\n"
        "sleep 2\n"
        "xdotool key F12; sleep 1\n"
        "xdotool mousemove_relative -- 80 -40; sleep 1\n"
        "xdotool key F12; sleep 1\n"
        "xdotool key space; sleep 1\n"
        "xdotool key F11; sleep 1; xdotool key F11; sleep 1\n"
        "xdotool key Escape\n"
        "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
        "if kill -0 $pid 2>/dev/null; then kill $pid; echo Esc did not end the run; exit 92; fi\n"
        "wait $pid; echo \"status $?\"\n";
    const std::string scriptPath = WriteFile(WorkPath("drive.sh"), script);
    const CommandResult r = RunCommand(display + "sh " + Quote(scriptPath));
    const std::string err = ReadFile((folder / "err.txt").string());
    ASSERT_EQ(r.status, 0) << r.out << r.err << err;
    EXPECT_EQ(r.out, "status 0\n") << err;

    const std::vector<uint8_t> startView = BelowRateText(ReadIndexedPng(start));
    const std::vector<uint8_t> first =
        BelowRateText(ReadIndexedPng((folder / "terrview-0001.png").string()));
    const std::vector<uint8_t> moved =
        BelowRateText(ReadIndexedPng((folder / "terrview-0002.png").string()));
    const std::vector<uint8_t> last = BelowRateText(ReadIndexedPng((folder / "end.png").string()));
    ASSERT_FALSE(startView.empty());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(moved.empty());
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(first, startView); // F12 writes the screen as shown
    EXPECT_NE(moved, first);     // the mouse turned the camera
    EXPECT_NE(last, moved);      // Space changed the drawing mode
    EXPECT_FALSE(std::filesystem::exists(folder / "terrview-0003.png"));
}

} // namespace
