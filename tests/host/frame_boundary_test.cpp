// The frame boundary, headless: the virtual clock, script timing, the end of
// a run and screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/png_read.h"
#include "tests/support/test_maps.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/pc.h"

namespace {

// A stand-in for the program's handlers: counts ticks, and records every
// keyboard byte per boundary.
int Ticks = 0;
std::vector<uint8_t> KeyBytes;
InterruptHandler PreviousTimer = nullptr;
InterruptHandler PreviousKeyboard = nullptr;

void CountingTimer() {
    ++Ticks;
    PreviousTimer();
}
// Takes the raw byte from port 60h before chaining, so prefixes and release codes are recorded as
// well, which never show up as characters in the BIOS buffer.
void RecordingKeyboard() {
    KeyBytes.push_back(InPort(0x60));
    PreviousKeyboard();
}

// Drives FrameBoundary by hand in place of the program's main loop. Start may be called again
// within a test for other options; the tick count and the recorded bytes then begin afresh.
class FrameBoundaryTest : public ::testing::Test {
  protected:
    void TearDown() override { HostResetMachine(); }

    // Takes the options, prepares, sets mode 13h and installs the handlers.
    static int Start(std::vector<std::string> words) {
        const int prepared = TakeAndPrepare(std::move(words));
        // A refused run returns before the mode and the vectors are touched, so a test can check
        // that mode 3 is still set.
        if (prepared != 0) {
            return prepared;
        }
        BiosSetVideoMode(0x13);
        Ticks = 0;
        KeyBytes.clear();
        // Each old vector is saved before it is replaced, because the new handler calls it. It
        // must not already be the counting handler, which would then call itself without end.
        PreviousTimer = GetVector(8);
        SetVector(8, CountingTimer);
        PreviousKeyboard = GetVector(9);
        SetVector(9, RecordingKeyboard);
        return 0;
    }

    // Runs boundaries until Esc (27) comes out of the BIOS buffer, at most
    // `limit`; returns the boundary it came at, and the characters read.
    static int RunUntilEsc(int limit, std::vector<int>* typed = nullptr) {
        // k counts from this call, not from the start of the run: after three boundaries run by
        // hand, Esc at boundary 6 returns 3. A result of 0 means that Esc did not come within the
        // limit.
        for (int k = 1; k <= limit; ++k) {
            FrameBoundary();
            while (BiosKeyWaiting()) {
                const int c = BiosReadKey();
                if (c == 27) {
                    return k;
                }
                if (typed != nullptr) {
                    typed->push_back(c);
                }
            }
        }
        return 0;
    }
};

TEST_F(FrameBoundaryTest, VirtualClockTicks) {
    ASSERT_EQ(Start({"--headless", "--frames", "1000"}), 0);
    // The timer runs at 1193182 / 65536 Hz, so at 60 frames a second boundary n has seen floor(n *
    // 1193182 / 3932160) ticks: 3 gives 0.91 and no tick, 4 gives 1.21 and one, 600 gives 182.06.
    const struct {
        int boundary;
        int ticks;
    } checkpoints[] = {{1, 0}, {3, 0}, {4, 1}, {60, 18}, {600, 182}};
    int k = 0;
    for (const auto& c : checkpoints) {
        while (k < c.boundary) {
            FrameBoundary();
            ++k;
        }
        EXPECT_EQ(Ticks, c.ticks) << "boundary " << c.boundary;
    }
    // fps 0 runs the clock at 60 frames a second; fps 10 at 10.
    ASSERT_EQ(Start({"--headless", "--frames", "1000", "--fps", "0"}), 0);
    for (int i = 0; i < 60; ++i) {
        FrameBoundary();
    }
    EXPECT_EQ(Ticks, 18);
    ASSERT_EQ(Start({"--headless", "--frames", "1000", "--fps", "10"}), 0);
    for (int i = 0; i < 11; ++i) {
        FrameBoundary();
    }
    EXPECT_EQ(Ticks, 20); // floor(11 * 1193182 / 655360)
}

TEST_F(FrameBoundaryTest, FramesOptionPressesEscAtItsBoundary) {
    ASSERT_EQ(Start({"--headless", "--frames", "7"}), 0);
    EXPECT_EQ(RunUntilEsc(20), 7);
    // Only the press code of Esc is sent, with no release code 81h after it.
    EXPECT_EQ(KeyBytes, (std::vector<uint8_t>{0x01}));
}

TEST_F(FrameBoundaryTest, ScriptTiming) {
    const std::string script = WriteFile(WorkPath("s.txt"), "tap c\n"
                                                            "frames 2\n"
                                                            "press GreyUp\n"
                                                            "type 0\n"
                                                            "frames 0\n"
                                                            "release GreyUp\n"
                                                            "mouse 3 -4\n"
                                                            "frames 3\n");
    ASSERT_EQ(Start({"--headless", "--script", script}), 0);
    std::vector<int> typed;
    FrameBoundary(); // boundary 1: the commands before the first "frames"
    EXPECT_EQ(KeyBytes, (std::vector<uint8_t>{0x2E, 0xAE}));
    // Boundary 2 falls within the wait of "frames 2" and must deliver nothing.
    FrameBoundary();
    EXPECT_EQ(KeyBytes.size(), 2u);
    FrameBoundary(); // boundary 3
    // "frames 0" does not wait, so the release and the mouse motion arrive at the same boundary as
    // the press.
    EXPECT_EQ(KeyBytes, (std::vector<uint8_t>{0x2E, 0xAE, 0xE0, 0x48, 0x0B, 0x8B, 0xE0, 0xC8}));
    // Function 11 returns the mouse motion in 16-bit registers; the casts bring back the sign of
    // -4.
    MouseRegisters regs{11, 0, 0, 0};
    MouseInterrupt(regs);
    EXPECT_EQ(static_cast<int16_t>(regs.cx), 3);
    EXPECT_EQ(static_cast<int16_t>(regs.dx), -4);
    // The script ends at boundary 6: Esc goes down and stays down.
    EXPECT_EQ(RunUntilEsc(20, &typed), 3);
    // Nothing has read the buffer before this, so the c of boundary 1 still comes first. The grey
    // key takes two reads, 0 and then its scan code 48h.
    EXPECT_EQ(typed, (std::vector<int>{'c', 0, 0x48, '0'}));
    EXPECT_EQ(KeyBytes.back(), 0x01);
}

TEST_F(FrameBoundaryTest, QuitAndFramesOptionWhicheverComesFirst) {
    const std::string script = WriteFile(WorkPath("s.txt"), "frames 4\nquit\nframes 100\n");
    ASSERT_EQ(Start({"--headless", "--script", script}), 0);
    // The wait of 4 starts at boundary 1, so quit presses Esc at boundary 5 and the 100 frames
    // after it do not count.
    EXPECT_EQ(RunUntilEsc(50), 5);
    ASSERT_EQ(Start({"--headless", "--script", script, "--frames", "2"}), 0);
    EXPECT_EQ(RunUntilEsc(50), 2);
}

TEST_F(FrameBoundaryTest, BadScriptIsRefusedBeforeTheModeIsSet) {
    const std::string script = WriteFile(WorkPath("bad.txt"), "frames 1\npress Nope\n");
    testing::internal::CaptureStderr();
    EXPECT_NE(Start({"--headless", "--script", script}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "terrview: " + script + ":2: unknown key 'Nope'\n");
    EXPECT_EQ(BiosReadVideoMode(), 3);
}

// A screenshot read back: 320 x 200 pixels with all 256 colours of the DAC.
bool ReadShot(const std::string& path, IndexedImage& image) {
    image = ReadIndexedPng(path);
    return image.ok && image.width == 320 && image.height == 200 && image.palette.size() == 768;
}

TEST_F(FrameBoundaryTest, ScreenshotsHoldVgaMemoryAndTheDac) {
    const std::string during = WorkPath("during.png");
    const std::string atEnd = WorkPath("end.png");
    // The screenshot command falls at boundary 2 and the script ends at boundary 3, so the two
    // pictures are one frame apart.
    const std::string script =
        WriteFile(WorkPath("s.txt"), "frames 1\nscreenshot " + during + "\nframes 1\n");
    ASSERT_EQ(Start({"--headless", "--script", script, "--screenshot", atEnd}), 0);
    // Port 3C8h selects colour 5; the three writes to 3C9h are its red, green and blue, 0 to 63
    // each.
    OutPort(0x3C8, 5);
    OutPort(0x3C9, 63);
    OutPort(0x3C9, 32);
    OutPort(0x3C9, 1);
    FrameBoundary();
    VgaMemory()[321] = 5; // boundary 2 writes the screen with this pixel
    FrameBoundary();
    VgaMemory()[322] = 5; // shown at boundary 3, the last before the mode switch
    FrameBoundary();
    BiosSetVideoMode(3);
    VgaMemory()[323] = 5; // not shown
    ASSERT_EQ(HostFinish(), 0);

    IndexedImage shot;
    ASSERT_TRUE(ReadShot(during, shot));
    EXPECT_EQ(shot.pixels[321], 5);
    EXPECT_EQ(shot.pixels[322], 0);
    // Six bits widen to eight by repeating the top two at the bottom: 63 gives 252 + 3 = 255, and
    // 1 gives 4 + 0 = 4.
    EXPECT_EQ(shot.palette[5 * 3], 255);
    EXPECT_EQ(shot.palette[5 * 3 + 1], 130); // (32 << 2) | (32 >> 4)
    EXPECT_EQ(shot.palette[5 * 3 + 2], 4);
    EXPECT_EQ(shot.palette[2 * 3 + 1], 170); // the default palette's green, 42
    IndexedImage end;
    ASSERT_TRUE(ReadShot(atEnd, end));
    EXPECT_EQ(end.pixels[321], 5);
    EXPECT_EQ(end.pixels[322], 5);
    // The final screenshot holds the last picture shown in mode 13h, not what memory contains when
    // HostFinish runs.
    EXPECT_EQ(end.pixels[323], 0);
}

TEST_F(FrameBoundaryTest, UnwritableOutputIsRefusedWithTheSystemsReason) {
    const std::string folder = WorkPath("folder");
    std::filesystem::create_directories(folder);
    const std::string script =
        WriteFile(WorkPath("s.txt"), "frames 1\nscreenshot " + folder + "\n");
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--screenshot", "/nonexistent/a.png"},
         "cannot write /nonexistent/a.png: No such file or directory"},
        {{"--gif", folder}, "cannot write " + folder + ": Is a directory"},
        {{"--record", "/nonexistent/r.txt"},
         "cannot write /nonexistent/r.txt: No such file or directory"},
        {{"--script", script}, "cannot write " + folder + ": Is a directory (" + script + ":2)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"--headless", "--frames", "3"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        testing::internal::CaptureStderr();
        // A negative result means that the options were accepted and the run may go on, so the
        // refusal has to come from HostCheckFiles, before any frame is run.
        EXPECT_EQ(TakeOptions(words), -1);
        EXPECT_NE(HostCheckFiles({}), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "terrview: " + c.message + "\n");
        EXPECT_EQ(BiosReadVideoMode(), 3);
    }
    // Nothing is left behind by the checks.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              0);
}

} // namespace
