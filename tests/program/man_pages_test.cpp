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

// The entries of a help text's or a page's part that begins at `from`.
std::vector<HelpEntry> HelpEntriesFrom(const std::string& help, const std::string& from) {
    const size_t at = help.find(from);
    return at == std::string::npos ? std::vector<HelpEntry>{} : HelpEntries(help.substr(at));
}

std::vector<HelpEntry> PageSectionEntries(const std::string& page, const std::string& name) {
    std::string section;
    for (const std::string& line : PageSection(page, name)) {
        section += line + "\n";
    }
    return PageEntries(section);
}

// All three pages, demconv's too: one footer with the project's version, the
// exit statuses as entries that --help gives in the same words, and SEE ALSO
// entries with their sections.
TEST(ManPages, OneFooterOneExitConventionAndSeeAlsoWithSections) {
    const CommandResult version = RunCommand(std::string("'") + TERRVIEW_BIN + "' --version");
    ASSERT_EQ(version.status, 0);
    const std::string footer =
        "\"" + version.out.substr(0, version.out.size() - 1) + "\" \"User Commands\"";
    std::string date;
    for (const std::string program : {"terrview", "gridconv", "demconv"}) {
        SCOPED_TRACE(program);
        const std::string page = Page(program);
        const std::string th = page.substr(0, page.find('\n'));
        std::string upper = program;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        ASSERT_EQ(th.rfind(".TH " + upper + " 1 \"", 0), 0u) << th;
        EXPECT_EQ(th.substr(th.size() - footer.size()), footer) << th;
        const size_t open = th.find('"');
        const std::string thisDate = th.substr(open, th.find('"', open + 1) - open + 1);
        if (date.empty()) {
            date = thisDate;
        }
        EXPECT_EQ(thisDate, date);

        const std::string binary = program == "terrview"   ? TERRVIEW_BIN
                                   : program == "gridconv" ? GRIDCONV_BIN
                                                           : DEMCONV_BIN;
        const CommandResult help = RunCommand("'" + binary + "' --help");
        ASSERT_EQ(help.status, 0);
        const std::vector<HelpEntry> fromHelp = HelpEntriesFrom(help.out, "\nexit status:\n");
        const std::vector<HelpEntry> fromPage = PageSectionEntries(page, "EXIT STATUS");
        ASSERT_GE(fromHelp.size(), 4u);
        const std::vector<HelpEntry> statuses(fromHelp.begin(), fromHelp.begin() + 4);
        EXPECT_EQ(statuses, fromPage);
        const std::vector<std::string> terms = {"0", "1", "2", "128+N"};
        for (size_t i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(statuses[i].first, terms[i]);
        }
        EXPECT_EQ(statuses[1].second.rfind("the work failed", 0), 0u);
        EXPECT_EQ(statuses[2].second.rfind("the command line was misused", 0), 0u);

        const std::vector<std::string> seeAlso = PageSection(page, "SEE ALSO");
        ASSERT_FALSE(seeAlso.empty());
        for (const std::string& line : seeAlso) {
            if (line.rfind(".BR ", 0) == 0) {
                EXPECT_NE(line.find(" ("), std::string::npos) << line;
            }
        }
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
