// The GIF and recording writers, through headless runs of a script.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/gif_read.h"
#include "tests/support/test_maps.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"
#include "viewer/run/input_script.h"
#include "viewer/run/png_writer.h"

namespace {

// Frame boundaries until Esc is typed, with pixel 0 showing the frame number
// and colour 1 growing redder every frame.
int RunFrames(int limit) {
    BiosSetVideoMode(0x13);
    for (int k = 1; k <= limit; ++k) {
        VgaMemory()[0] = static_cast<uint8_t>(k);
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

// One frame of a GIF test: what the screen and the DAC are made to show.
struct GifStep {
    const char* what;
    std::function<void(uint8_t* screen)> draw; // changes to VGA memory
    int color = -1;                            // a DAC entry set to `rgb`
    uint8_t rgb[3] = {0, 0, 0};
    // What the file should store for the frame.
    int left, top, width, height;
    bool localTable;
};

TEST_F(Writers, GifFramesDecodeToTheScreenFromChangedRectangles) {
    const std::string gif = WorkPath("run.gif");
    auto box = [](int x0, int y0, int x1, int y1, uint8_t color) {
        return [=](uint8_t* screen) {
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    screen[y * 320 + x] = color;
                }
            }
        };
    };
    auto nothing = [](uint8_t*) {};
    const GifStep steps[] = {
        {"first: the whole screen", box(0, 0, 320, 200, 9), -1, {}, 0, 0, 320, 200, false},
        {"nothing changed: one pixel", nothing, -1, {}, 0, 0, 1, 1, false},
        {"a box", box(10, 30, 20, 45, 1), -1, {}, 10, 30, 10, 15, false},
        {"a box partly over the last", box(15, 40, 40, 50, 2), -1, {}, 15, 40, 25, 10, false},
        // Colour 1 changes: the pixels that show it are redrawn, in a local table.
        {"a colour of the DAC", nothing, 1, {40, 0, 0}, 10, 30, 10, 15, true},
        {"a pixel, still in the changed DAC",
         box(300, 190, 301, 191, 3),
         -1,
         {},
         300,
         190,
         1,
         1,
         true},
        // Back to the first frame's colours (the default palette's blue):
        // the global table again.
        {"the DAC back", nothing, 1, {0, 0, 42}, 10, 30, 10, 15, false},
        {"two corners",
         [](uint8_t* s) {
             s[0] = 4;
             s[319 + 199 * 320] = 4;
         },
         -1,
         {},
         0,
         0,
         320,
         200,
         false},
    };
    ASSERT_EQ(TakeAndPrepare({"--headless", "--frames", "100", "--gif", gif, "--fps", "20"}), 0);
    BiosSetVideoMode(0x13);
    std::vector<std::vector<uint8_t>> screens;
    std::vector<std::vector<uint8_t>> dacs;
    for (const GifStep& step : steps) {
        step.draw(VgaMemory());
        if (step.color >= 0) {
            OutPort(0x3C8, static_cast<uint8_t>(step.color));
            for (uint8_t level : step.rgb) {
                OutPort(0x3C9, level);
            }
        }
        FrameBoundary();
        screens.emplace_back(VgaMemory(), VgaMemory() + 64000);
        const uint8_t* dac = MachineDacLevels();
        std::vector<uint8_t> palette;
        for (int i = 0; i < 768; ++i) {
            palette.push_back(ExpandDacLevel(dac[i]));
        }
        dacs.push_back(palette);
    }
    BiosSetVideoMode(3);
    ASSERT_EQ(HostFinish(), 0);

    // Composed as a viewer shows them, the frames are the screens.
    const std::vector<GifFrame> frames = ReadGifFrames(gif);
    ASSERT_EQ(frames.size(), std::size(steps));
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_TRUE(frames[k].pixels == screens[k]) << steps[k].what;
        EXPECT_EQ(frames[k].palette, dacs[k]) << steps[k].what;
        EXPECT_EQ(frames[k].delay, 5) << steps[k].what; // 20 frames a second
    }
    // And they are stored as the rectangles that changed.
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    ASSERT_NE(file->SColorMap, nullptr);
    for (int k = 0; k < file->ImageCount; ++k) {
        const GifImageDesc& desc = file->SavedImages[k].ImageDesc;
        const GifStep& step = steps[k];
        EXPECT_EQ(desc.Left, step.left) << step.what;
        EXPECT_EQ(desc.Top, step.top) << step.what;
        EXPECT_EQ(desc.Width, step.width) << step.what;
        EXPECT_EQ(desc.Height, step.height) << step.what;
        EXPECT_EQ(desc.ColorMap != nullptr, step.localTable) << step.what;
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
    ASSERT_EQ(TakeAndPrepare({"--headless", "--script", first, "--record", second}), 0);
    EXPECT_EQ(RunFrames(50), ended);
    ASSERT_EQ(HostFinish(), 0);
    EXPECT_EQ(ReadFile(first), ReadFile(second));
    // The Esc of the script's end is not recorded: the recording ends at the
    // same boundary, where playing it back presses Esc in turn.
    const std::string recorded = ReadFile(first);
    const std::string tail = "press LShift\npress A\nrelease A\nrelease LShift\n"
                             "mouse 5 -7\nframes 1\nbutton right down\nrelease GreyUp\n"
                             "frames 3\n";
    ASSERT_GE(recorded.size(), tail.size());
    EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail) << recorded;
}

TEST(ScreenshotNames, NextFreeNumberFromOne) {
    const std::filesystem::path folder = WorkPath("shots");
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
    EXPECT_EQ(NextScreenshotName(f), f + "/terrview-0005.png");
}

} // namespace

namespace {

TEST(OutputFiles, ReplaceThroughLinksKeepingTheModeAndLeaveNoTemporaryFile) {
    const std::filesystem::path folder = WorkPath("outputs");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string target = (folder / "shot.png").string();
    const std::string link = (folder / "latest.png").string();
    WriteFile(target, "old");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    std::filesystem::create_symlink("shot.png", link);
    const uint8_t pixels[64000] = {};
    const uint8_t dac[768] = {};
    std::string reason;
    ASSERT_TRUE(WritePng(link, pixels, dac, reason)) << reason;
    // The link still stands and the file it names holds the picture, with
    // the mode it had.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target).substr(1, 3), "PNG");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++names;
    }
    EXPECT_EQ(names, 2u);
}

} // namespace

namespace {

// The tests' GIF reader against a file made here: images at offsets, with
// transparency and each kind of disposal, composed as a viewer shows them.
TEST(GifReader, ComposesOffsetsTransparencyAndDisposal) {
    const std::string path = WorkPath("composed.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 1, 8, 0, map), GIF_OK);
    GifFreeMapObject(map);
    const struct {
        int left, width;
        std::vector<GifPixelType> pixels;
        int disposal;
        int transparent;
        std::vector<uint8_t> shown;
    } images[] = {
        {0, 4, {1, 1, 1, 1}, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {1, 1, 1, 1}},
        {1, 2, {2, 9}, DISPOSE_DO_NOT, 9, {1, 2, 1, 1}},
        {2, 2, {3, 3}, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, {1, 2, 3, 3}},
        {0, 1, {4}, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, {4, 2, 1, 1}},
        {3, 1, {5}, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {0, 2, 1, 5}},
    };
    for (const auto& image : images) {
        GraphicsControlBlock control = {};
        control.DisposalMode = image.disposal;
        control.TransparentColor = image.transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        std::vector<GifPixelType> row = image.pixels;
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
        ASSERT_EQ(EGifPutImageDesc(gif, image.left, 0, image.width, 1, false, nullptr), GIF_OK);
        ASSERT_EQ(EGifPutLine(gif, row.data(), image.width), GIF_OK);
    }
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    const std::vector<GifFrame> frames = ReadGifFrames(path);
    ASSERT_EQ(frames.size(), std::size(images));
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].pixels, images[k].shown) << k;
    }
}

} // namespace
