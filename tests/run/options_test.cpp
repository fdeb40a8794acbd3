// The port's "--" options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_run.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/pc.h"
#include "viewer/run/options.h"

namespace {

// Feeds command-line words to TakeOptions and checks the status, the words left over, the printed
// text and the settings stored in the global Options. Take gathers the first four into a Taken,
// while the tests read Options and DrawThreads afterwards. A status of -1 means the program should
// go on, 0 that it ends in success, and a positive one that the words were refused. The fixture
// resets the machine after each test, as these settings outlive a call.
struct Taken {
    int status;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

// The words after the program name.
Taken Take(std::vector<std::string> words) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Taken taken;
    taken.status = TakeOptions(std::move(words), &taken.args);
    // Fetching the text also ends the capture. Both streams must be released before the next Take,
    // because the test library allows one capture of a stream at a time.
    taken.out = testing::internal::GetCapturedStdout();
    taken.err = testing::internal::GetCapturedStderr();
    return taken;
}

class OptionsTest : public ::testing::Test {
  protected:
    // This runs even when an ASSERT leaves the test early.
    void TearDown() override { HostResetMachine(); }
};

TEST_F(OptionsTest, TakenOutWhereverTheyStand) {
    Taken t = Take({"--headless",
                    "map.sem",
                    "--frames",
                    "12",
                    "/b",
                    "--fps",
                    "0",
                    "--screenshot",
                    "a.png",
                    "--gif",
                    "a.gif",
                    "--record",
                    "r.txt",
                    "--scale",
                    "2",
                    "--fullscreen",
                    "--square-pixels",
                    "--no-mouse",
                    "--threads",
                    "3",
                    "/s"});
    ASSERT_EQ(t.status, -1) << t.err;
    // The program name comes first although Take was given none, and the slash switches keep their
    // order among the remaining words.
    EXPECT_EQ(t.args, (std::vector<std::string>{"terrview", "map.sem", "/b", "/s"}));
    EXPECT_TRUE(Options.headless);
    EXPECT_EQ(Options.frames, 12);
    EXPECT_EQ(Options.fps, 0);
    EXPECT_EQ(Options.screenshotPath, "a.png");
    EXPECT_EQ(Options.gifPath, "a.gif");
    EXPECT_EQ(Options.recordPath, "r.txt");
    EXPECT_EQ(Options.scale, 2);
    EXPECT_EQ(DrawThreads(), 3);
    EXPECT_TRUE(Options.fullscreen && Options.squarePixels && Options.noMouse);
    // Function 0 in ax asks for a mouse driver reset. An installed driver answers with FFFF in ax,
    // so a 0 left there shows that none is present.
    MouseRegisters regs{0, 0, 0, 0};
    MouseInterrupt(regs);
    EXPECT_EQ(regs.ax, 0); // --no-mouse: no driver answers
}

TEST_F(OptionsTest, LoneDoubleDashEndsThem) {
    Taken t = Take({"--frames", "3", "--", "--map", "--headless"});
    ASSERT_EQ(t.status, -1) << t.err;
    // The "--" itself is dropped, and "--map", which is no option, passes as a plain word instead
    // of being refused.
    EXPECT_EQ(t.args, (std::vector<std::string>{"terrview", "--map", "--headless"}));
    EXPECT_FALSE(Options.headless);
}

TEST_F(OptionsTest, HelpAndVersionEndTheRunWithZero) {
    Taken help = Take({"map.sem", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    // The window's own keys are listed too.
    for (const char* key : {"F11", "F12", "Ctrl+F10"}) {
        // The line break, indent and trailing blank tie the match to the start of a listed entry,
        // so a mention of F11 elsewhere in the text does not count.
        EXPECT_NE(help.out.find(std::string("\n  ") + key + " "), std::string::npos) << key;
    }
    Taken version = Take({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(version.out.rfind("terrview ", 0), 0u);
}

// Without --threads, the processors the program may run on, at most four.
TEST_F(OptionsTest, DrawThreadsDefaultToTheCoresAtMostFour) {
    ASSERT_EQ(Take({"map.sem"}).status, -1);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_GE(DrawThreads(), 1);
    // The core count may be reported as 0 when unknown, hence the floor of 1. This is a bound and
    // not an equality, since the process may be confined to fewer processors than the machine has:
    // with 8 cores but 2 allowed, 2 is right and the bound is 4.
    EXPECT_LE(DrawThreads(), std::min(std::max(cores, 1), DefaultDrawThreads));
}

TEST_F(OptionsTest, BadOptionsAreRefused) {
    // The last row overflows a 32-bit int. The one before it has a valid option and a map but
    // nothing that says when the headless run ends.
    const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                         {"--frames"},
                                                         {"--frames", "x"},
                                                         {"--fps", "-1"},
                                                         {"--scale", "0"},
                                                         {"--threads", "0"},
                                                         {"--threads", "17"},
                                                         {"--headless", "map.sem"},
                                                         {"--frames", "99999999999"}};
    for (const auto& words : cases) {
        Taken t = Take(words);
        EXPECT_GT(t.status, 0) << words.back();
        EXPECT_EQ(t.err.rfind("terrview: ", 0), 0u) << t.err;
    }
    // A script is enough to let a headless run through without --frames.
    EXPECT_EQ(Take({"--headless", "--script", "s.txt"}).status, -1);
}

} // namespace
