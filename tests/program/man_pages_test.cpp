// The manual pages against the programs' --help: the same usage, the same
// entries (switches, options, keys, mouse, window keys, exit statuses) in the
// same order and words; and one convention of exit statuses in both.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/man_page.h"
#include "tests/support/test_maps.h"

namespace {

struct Program {
    std::string name;
    std::string binary;
    std::string firstEntry; // the first entry of --help
};

const Program Programs[] = {
    {"terrview", TERRVIEW_BIN, "/pPALETTE"},
    {"gridconv", GRIDCONV_BIN, "/Xn"},
};

std::string Page(const std::string& program) {
    return ReadFile(std::string(TEST_SOURCE_DIR) + "/docs/" + program + ".1");
}

TEST(ManPages, SayWhatTheHelpTextsSay) {
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.name);
        const CommandResult help = RunCommand("'" + program.binary + "' --help");
        ASSERT_EQ(help.status, 0);
        // gridconv's help begins with the original usage text, in Japanese.
        const std::string english = help.out.substr(help.out.find("usage: "));
        const std::string page = Page(program.name);
        ASSERT_FALSE(page.empty());

        const std::vector<HelpEntry> fromHelp = HelpEntries(english);
        const std::vector<HelpEntry> fromPage = PageEntries(page);
        ASSERT_FALSE(fromHelp.empty());
        EXPECT_EQ(fromHelp.front().first, program.firstEntry);
        for (size_t i = 0; i < std::max(fromHelp.size(), fromPage.size()); ++i) {
            const HelpEntry none{"(none)", ""};
            const HelpEntry& h = i < fromHelp.size() ? fromHelp[i] : none;
            const HelpEntry& p = i < fromPage.size() ? fromPage[i] : none;
            EXPECT_EQ(h, p) << "entry " << i;
        }
        EXPECT_EQ(HelpUsage(english, program.name), PageSynopsis(page, program.name));

        // The exit statuses close the entries: 0 success, 1 a failure of the
        // work, 2 a misuse of the command line, 128+N a signal.
        ASSERT_GE(fromHelp.size(), 4u);
        const std::vector<std::string> statuses = {"0", "1", "2", "128+N"};
        for (size_t i = 0; i < statuses.size(); ++i) {
            const HelpEntry& entry = fromHelp[fromHelp.size() - statuses.size() + i];
            EXPECT_EQ(entry.first, statuses[i]);
        }
        EXPECT_EQ(fromHelp[fromHelp.size() - 3].second.rfind("the work failed", 0), 0u);
        EXPECT_EQ(fromHelp[fromHelp.size() - 2].second.rfind("the command line was misused", 0),
                  0u);
    }
}

TEST(ManPages, TerrviewSaysWhatTheRateFigureIs) {
    const CommandResult help = RunCommand(std::string("'") + TERRVIEW_BIN + "' --help");
    const std::string rate = "The figure NNNNKP at the top left is the rate: thousands of grid "
                             "points drawn per second";
    std::string helpText = help.out;
    std::replace(helpText.begin(), helpText.end(), '\n', ' ');
    EXPECT_NE(helpText.find(rate), std::string::npos);
    EXPECT_NE(PageText(Page("terrview")).find(rate), std::string::npos);
}

} // namespace
