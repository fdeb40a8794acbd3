// The man page gridconv.1 documents what --help lists: every name that --help
// explains is an entry of the man page's switches and options, whose text
// contains the explanation of --help, and the man page has no entry --help lacks.
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

// Text of a roff line without its font escapes and macro name ("\-" is "-").
std::string RoffText(std::string line) {
    if (!line.empty() && line[0] == '.') {
        const size_t space = line.find(' ');
        line = space == std::string::npos ? "" : line.substr(space + 1);
        // Font-alternating macros join their arguments without a space.
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    }
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    return line;
}

std::string Squeezed(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The entries (.TP, a tag line, the text) of the man page's sections of
// arguments, switches and options.
std::map<std::string, std::string> ManEntries(const std::string& page) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(page);
    std::string line, section, tag;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            tag.clear();
        } else if (section != "ARGUMENTS AND SWITCHES" && section != "OPTIONS") {
            continue;
        } else if (line == ".TP") {
            tagNext = true;
        } else if (tagNext) {
            tag = RoffText(line);
            entries[tag];
            tagNext = false;
        } else if (!tag.empty()) {
            // Macro lines of the text keep their spaces.
            const bool macro = !line.empty() && line[0] == '.';
            const size_t space = line.find(' ');
            const std::string text =
                macro ? (space == std::string::npos ? "" : line.substr(space + 1)) : line;
            entries[tag] += ' ';
            entries[tag] += RoffText(text);
        }
    }
    for (auto& [name, text] : entries) {
        text = Squeezed(text);
    }
    return entries;
}

TEST(ManPage, DocumentsWhatHelpLists) {
    const CommandResult help = Gridconv("--help");
    ASSERT_EQ(help.status, 0);
    std::map<std::string, std::string> helpEntries;
    const std::regex entry(R"(^ {12}(\S+) *: (.*)$)");
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) {
            helpEntries[match[1]] = Squeezed(match[2]);
        }
    }
    ASSERT_GE(helpEntries.size(), 9u); // the usage's seven names, /T and /H, the options

    const std::map<std::string, std::string> manEntries =
        ManEntries(ReadFile(std::string(TEST_SOURCE_DIR) + "/docs/gridconv.1"));
    for (const auto& [name, text] : helpEntries) {
        SCOPED_TRACE(name);
        const auto found = manEntries.find(name);
        ASSERT_NE(found, manEntries.end()) << "not in the man page";
        EXPECT_NE(found->second.find(text), std::string::npos)
            << "--help: " << text << "\nman page: " << found->second;
    }
    for (const auto& [name, text] : manEntries) {
        EXPECT_EQ(helpEntries.count(name), 1u) << name << " is in the man page only";
    }
}

} // namespace
