// The GIF and recording writers, through headless runs of a script.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/host_run.h"
#include "tests/support/test_maps.h"
#include "viewer/platform/host.h"
#include "viewer/platform/input_script.h"
#include "viewer/platform/pc.h"
#include "viewer/platform/png_writer.h"

namespace {

// Frame boundaries until Esc is typed, with pixel 0 showing the frame number
// and colour 1 growing redder every frame.
int RunFrames(int limit) {
    BiosSetVideoMode(0x13);
    // Returns the number of the boundary after which Esc was read, or 0 when the limit came first,
    // so a caller can tell the two endings apart. Both ways out go back to text mode.
    for (int k = 1; k <= limit; ++k) {
        VgaMemory()[0] = static_cast<uint8_t>(k);
        // Port 0x3C8 selects the colour, and the three writes to 0x3C9 then set its red, green and
        // blue, 6 bits each. Picture and palette must be set before FrameBoundary for frame k to
        // show both.
        OutPort(0x3C8, 1);
        OutPort(0x3C9, static_cast<uint8_t>(k));
        OutPort(0x3C9, 0);
        OutPort(0x3C9, 0);
        FrameBoundary();
        while (BiosKeyWaiting()) {
            if (BiosReadKey() == 27) {
                BiosSetVideoMode(3);
                return k;
            }
        }
    }
    BiosSetVideoMode(3);
    return 0;
}

class Writers : public ::testing::Test {
  protected:
    void TearDown() override { HostResetMachine(); }
};

TEST_F(Writers, GifHoldsEveryShownFrameWithItsColours) {
    const std::string gif = WorkPath("run.gif");
    ASSERT_EQ(TakeAndPrepare({"--headless", "--frames", "4", "--gif", gif, "--fps", "20"}), 0);
    // The limit of 10 is not reached: --frames 4 has Esc typed at the fourth boundary.
    ASSERT_EQ(RunFrames(10), 4);
    // The GIF is opened only after HostFinish has ended the run.
    ASSERT_EQ(HostFinish(), 0);

    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    ASSERT_EQ(file->ImageCount, 4);
    for (int i = 0; i < 4; ++i) {
        const SavedImage& image = file->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Width, 320);
        EXPECT_EQ(image.ImageDesc.Height, 200);
        EXPECT_EQ(image.RasterBits[0], i + 1);
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
        const int level = i + 1;
        // Widens the 6-bit level to 8 bits by repeating its top bits at the bottom: 4 gives 16,
        // and 63 would give 255.
        EXPECT_EQ(image.ImageDesc.ColorMap->Colors[1].Red, (level << 2) | (level >> 4));
        // Colour 2 is never set by the run, so it keeps the mode's default green: level 42 gives
        // 168 + 2 = 170.
        EXPECT_EQ(image.ImageDesc.ColorMap->Colors[2].Green, 170);
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(file, i, &control), GIF_OK);
        // GIF delays count hundredths of a second: 100 / 20 = 5.
        EXPECT_EQ(control.DelayTime, 5); // 20 frames a second
    }
    DGifCloseFile(file, &error);
}

TEST_F(Writers, RecordingPlaysBackTheSameInput) {
    const std::string script = WriteFile(WorkPath("s.txt"), "press Up\n"
                                                            "frames 2\n"
                                                            "type A\n"
                                                            "mouse 5 -7\n"
                                                            "frames 1\n"
                                                            "button right down\n"
                                                            "release GreyUp\n"
                                                            "frames 3\n");
    const std::string first = WorkPath("first.txt");
    const std::string second = WorkPath("second.txt");
    ASSERT_EQ(TakeAndPrepare({"--headless", "--script", script, "--record", first}), 0);
    const int ended = RunFrames(50);
    ASSERT_EQ(HostFinish(), 0);
    // The recording is itself a script. Playing it while recording again must end at the same
    // boundary and give the same file, so nothing is lost or added on the way.
    ASSERT_EQ(TakeAndPrepare({"--headless", "--script", first, "--record", second}), 0);
    EXPECT_EQ(RunFrames(50), ended);
    ASSERT_EQ(HostFinish(), 0);
    EXPECT_EQ(ReadFile(first), ReadFile(second));
    // The Esc of the script's end is not recorded: the recording ends at the
    // same boundary, where playing it back presses Esc in turn.
    const std::string recorded = ReadFile(first);
    // The recorder writes key events, not the commands that caused them: "type A" becomes A
    // pressed and released inside LShift. Only the tail is compared, from that command on.
    const std::string tail = "press LShift\npress A\nrelease A\nrelease LShift\n"
                             "mouse 5 -7\nframes 1\nbutton right down\nrelease GreyUp\n"
                             "frames 3\n";
    // Stops the test here if the recording is too short, since the unsigned subtraction below
    // would wrap and substr would throw.
    ASSERT_GE(recorded.size(), tail.size());
    EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail) << recorded;
}

TEST(ScreenshotNames, NextFreeNumberFromOne) {
    const std::filesystem::path folder = WorkPath("shots");
    // Clears what an earlier run left, because files still there would take numbers.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string f = folder.string();
    EXPECT_EQ(NextScreenshotName(f), f + "/terrview-0001.png");
    WriteFile(f + "/terrview-0001.png", "");
    WriteFile(f + "/terrview-0003.png", "");
    EXPECT_EQ(NextScreenshotName(f), f + "/terrview-0002.png"); // the first gap
    WriteFile(f + "/terrview-0002.png", "");
    // A link to nowhere takes its number: writing through it would make a
    // file elsewhere.
    std::filesystem::create_symlink(f + "/nowhere/x.png", f + "/terrview-0004.png");
    // A check that follows links would find nothing at number 4, so getting 5 shows that the link
    // itself counts.
    EXPECT_EQ(NextScreenshotName(f), f + "/terrview-0005.png");
}

} // namespace
