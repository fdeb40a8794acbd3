// The window back end: refused without a display, and the same screens as a
// headless run when a display is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/host_run.h"
#include "tests/support/test_maps.h"
#include "viewer/platform/host.h"
#include "viewer/platform/pc.h"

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

class WindowBackEnd : public ::testing::Test {
  protected:
    void TearDown() override {
        HostFinish();
        HostResetMachine();
    }
};

TEST_F(WindowBackEnd, NoDisplayNamesHeadless) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const int status = TakeAndPrepare({"--frames", "3"});
    const std::string err = testing::internal::GetCapturedStderr();
    if (!saved.empty()) {
        setenv("DISPLAY", saved.c_str(), 1);
    }
    EXPECT_NE(status, 0);
    // SDL may say something of its own first.
    const size_t message = err.find("terrview: ");
    ASSERT_NE(message, std::string::npos) << err;
    EXPECT_NE(err.find("--headless", message), std::string::npos) << err;
    EXPECT_EQ(BiosReadVideoMode(), 3);
}

TEST_F(WindowBackEnd, ScriptRunShowsWhatHeadlessShows) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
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

} // namespace
