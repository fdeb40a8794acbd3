// The manual page against terrview --help: the same usage, the same entries
// (switches, options, keys, mouse, window keys) in the same order and words,
// and the same meaning of the rate figure.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

using Entry = std::pair<std::string, std::string>; // term, description

// The entries of the help text: "  TERM  DESCRIPTION", where the description
// may go on in lines indented to its column.
std::vector<Entry> HelpEntries(const std::string& help) {
    std::vector<Entry> entries;
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("  ", 0) != 0 || line.size() < 3) {
            continue;
        }
        if (line[2] == ' ') {
            if (!entries.empty()) {
                entries.back().second += ' ';
                entries.back().second += line.substr(line.find_first_not_of(' '));
            }
            continue;
        }
        const size_t gap = line.find("  ", 2);
        if (gap == std::string::npos) {
            continue;
        }
        entries.push_back({line.substr(2, gap - 2), line.substr(line.find_first_not_of(' ', gap))});
    }
    return entries;
}

// A line of the page as it reads: font changes gone, \- a minus, \\ a backslash.
std::string PlainText(const std::string& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
        } else if (line[i + 1] == 'f' && i + 2 < line.size()) {
            i += 2;
        } else {
            text += line[++i];
        }
    }
    return text;
}

// The entries of the page: each ".TP", then the term (bold), then the
// description up to the next request.
std::vector<Entry> PageEntries(const std::string& page) {
    std::vector<Entry> entries;
    std::istringstream in(page);
    std::string line;
    bool termNext = false;
    bool inDescription = false;
    while (std::getline(in, line)) {
        if (line == ".TP") {
            termNext = true;
            inDescription = false;
        } else if (termNext) {
            const std::string term = line.rfind(".B ", 0) == 0 ? line.substr(3) : line;
            entries.push_back({PlainText(term), ""});
            termNext = false;
            inDescription = true;
        } else if (inDescription && !line.empty() && line[0] != '.') {
            std::string& description = entries.back().second;
            if (!description.empty()) {
                description += ' ';
            }
            description += PlainText(line);
        } else {
            inDescription = false;
        }
    }
    return entries;
}

// The running text of the page, lines joined with blanks, requests left out.
std::string PageText(const std::string& page) {
    std::istringstream in(page);
    std::string line;
    std::string text;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '.') {
            continue;
        }
        text += PlainText(line) + " ";
    }
    return text;
}

// The SYNOPSIS section as it reads: one line for each form of the command
// (each begins with ".B terrview").
std::vector<std::string> Synopsis(const std::string& page) {
    std::istringstream in(page.substr(page.find(".SH SYNOPSIS\n") + 13));
    std::string line;
    std::vector<std::string> forms;
    while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
        if (line == ".B terrview") {
            forms.push_back("terrview");
        } else if (!forms.empty() && line != ".br") {
            forms.back() += ' ';
            forms.back() += PlainText(line.rfind(".I ", 0) == 0 ? line.substr(3) : line);
        }
    }
    return forms;
}

// The usage lines at the top of the help text, without "usage:" and indents.
std::vector<std::string> Usage(const std::string& help) {
    std::istringstream in(help);
    std::string line;
    std::vector<std::string> forms;
    while (std::getline(in, line) && !line.empty()) {
        forms.push_back(line.substr(line.find("terrview")));
    }
    return forms;
}

TEST(TerrviewManPage, SaysWhatTheHelpTextSays) {
    const CommandResult help = RunCommand(std::string("'") + TERRVIEW_BIN + "' --help");
    ASSERT_EQ(help.status, 0);
    const std::string page = ReadFile(std::string(TEST_SOURCE_DIR) + "/docs/terrview.1");
    ASSERT_FALSE(page.empty());

    const std::vector<Entry> fromHelp = HelpEntries(help.out);
    const std::vector<Entry> fromPage = PageEntries(page);
    ASSERT_FALSE(fromHelp.empty());
    EXPECT_EQ(fromHelp.front().first, "/pPALETTE");
    EXPECT_EQ(fromHelp.back().first, "Ctrl+F10");
    for (size_t i = 0; i < std::max(fromHelp.size(), fromPage.size()); ++i) {
        const Entry none{"(none)", ""};
        const Entry& h = i < fromHelp.size() ? fromHelp[i] : none;
        const Entry& p = i < fromPage.size() ? fromPage[i] : none;
        EXPECT_EQ(h, p) << "entry " << i;
    }

    // The usage line, and what the rate figure is.
    EXPECT_EQ(Usage(help.out), Synopsis(page));
    const std::string rate = "The figure NNNNKP at the top left is the rate: thousands of grid "
                             "points drawn per second";
    std::string helpText = help.out;
    for (char& c : helpText) {
        c = c == '\n' ? ' ' : c;
    }
    EXPECT_NE(helpText.find(rate), std::string::npos);
    EXPECT_NE(PageText(page).find(rate), std::string::npos);
}

} // namespace
