// The one-line note printer of all three programs: the prefix, the line end
// of its own after text left mid-line, and standard output first.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "common/port_note.h"

namespace {

// Runs the writes with standard output and standard error both going into
// one pipe, as on a terminal, and returns what came out in that order.
template <typename Writes> std::string OneScreen(Writes writes) {
    std::fflush(stdout);
    std::fflush(stderr);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    writes();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(ends[1]);
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while ((got = read(ends[0], block, sizeof block)) > 0) {
        text.append(block, static_cast<size_t>(got));
    }
    close(ends[0]);
    return text;
}

TEST(PortNote, OneLinePrefixedAfterStandardOutputOnALineOfItsOwn) {
    const char* const previous = ProgramName();
    const struct {
        const char* program;
        bool midLine;
        std::string expected;
    } cases[] = {
        {"gridconv", false, "summary\ngridconv: 3 file names\ngridconv: 3 file names\n"},
        {"terrview", true, "summary\n\nterrview: 3 file names\nterrview: 3 file names\n"},
        {"demconv", true, "summary\n\ndemconv: 3 file names\ndemconv: 3 file names\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        SetProgramName(c.program);
        const std::string shown = OneScreen([&] {
            std::fputs("summary\n", stdout); // still in the stream's buffer
            SetTerminalMidLine(c.midLine);
            PortNote("%d file names", 3);
            PortNote("%d file names", 3); // the first one ended its line
        });
        EXPECT_EQ(shown, c.expected);
        EXPECT_FALSE(TerminalMidLine());
    }
    SetProgramName(previous);
}

} // namespace
