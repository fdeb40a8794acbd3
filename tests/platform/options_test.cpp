// The port's "--" options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/platform/host.h"
#include "viewer/platform/options.h"
#include "viewer/platform/pc.h"

namespace {

// Runs the option parser on made-up command lines and checks what it stores, removes, prints and
// returns. Take resets the machine, hands the words over as a C argument vector and gathers the
// outcome in this struct, while the parsed values are read from the global Options. A negative
// status means the program goes on with the remaining arguments, 0 that it ends well, and a
// positive one that the line is refused.
struct Taken {
    int status;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

// The words are taken by value because argv points into their own writable characters; they must
// not be resized once the pointers are collected.
Taken Take(std::vector<std::string> words) {
    HostResetMachine();
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    // The closing null pointer follows the C convention for argv and is not counted in argc.
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Taken taken;
    taken.status = HostTakeOptions(argc, argv.data());
    taken.out = testing::internal::GetCapturedStdout();
    taken.err = testing::internal::GetCapturedStderr();
    if (taken.status < 0) {
        // The parser lowers argc as it removes options, so this loop sees only what is left. The
        // copies outlive the words, which end with this call.
        for (int i = 0; i < argc; ++i) {
            taken.args.push_back(argv[static_cast<size_t>(i)]);
        }
    }
    return taken;
}

class OptionsTest : public ::testing::Test {
  protected:
    void TearDown() override { HostResetMachine(); }
};

TEST_F(OptionsTest, TakenOutWhereverTheyStand) {
    Taken t = Take(
        {"terrview",   "--headless", "map.sem",      "--frames", "12",           "/b",
         "--fps",      "0",          "--screenshot", "a.png",    "--gif",        "a.gif",
         "--record",   "r.txt",      "--scale",      "2",        "--fullscreen", "--square-pixels",
         "--no-mouse", "/s"});
    ASSERT_EQ(t.status, -1) << t.err;
    // An option's value goes with it, so 12 and a.png are gone too, and the rest keeps its order.
    EXPECT_EQ(t.args, (std::vector<std::string>{"terrview", "map.sem", "/b", "/s"}));
    EXPECT_TRUE(Options.headless);
    EXPECT_EQ(Options.frames, 12);
    EXPECT_EQ(Options.fps, 0);
    EXPECT_EQ(Options.screenshotPath, "a.png");
    EXPECT_EQ(Options.gifPath, "a.gif");
    EXPECT_EQ(Options.recordPath, "r.txt");
    EXPECT_EQ(Options.scale, 2);
    EXPECT_TRUE(Options.fullscreen && Options.squarePixels && Options.noMouse);
    MouseRegisters regs{0, 0, 0, 0};
    MouseInterrupt(regs);
    EXPECT_EQ(regs.ax, 0); // --no-mouse: no driver answers
}

TEST_F(OptionsTest, LoneDoubleDashEndsThem) {
    Taken t = Take({"terrview", "--frames", "3", "--", "--map", "--headless"});
    ASSERT_EQ(t.status, -1) << t.err;
    // The lone -- is removed as well, and what follows it stays even where it looks like an
    // option.
    EXPECT_EQ(t.args, (std::vector<std::string>{"terrview", "--map", "--headless"}));
    EXPECT_FALSE(Options.headless);
}

TEST_F(OptionsTest, HelpAndVersionEndTheRunWithZero) {
    Taken help = Take({"terrview", "map.sem", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    Taken version = Take({"terrview", "--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(version.out.rfind("terrview ", 0), 0u);
}

TEST_F(OptionsTest, BadOptionsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {{"terrview", "--bogus"},
                                                         {"terrview", "--frames"},
                                                         {"terrview", "--frames", "x"},
                                                         {"terrview", "--fps", "-1"},
                                                         {"terrview", "--scale", "0"},
                                                         {"terrview", "--headless", "map.sem"},
                                                         {"terrview", "--frames", "99999999999"}};
    for (const auto& words : cases) {
        Taken t = Take(words);
        EXPECT_GT(t.status, 0) << words.back();
        EXPECT_EQ(t.err.rfind("terrview: ", 0), 0u) << t.err;
    }
    // Headless without frames or a script is refused above; a script is enough to have it
    // accepted.
    EXPECT_EQ(Take({"terrview", "--headless", "--script", "s.txt"}).status, -1);
}

} // namespace
