/*
 * Turns a --help text and a manual page into lists and strings of the same form, so that they can
 * be compared. One group of functions scans the help text; the other scans the page and passes its
 * text through PlainText, so that font changes and escapes don't count as differences.
 * PageSynopsis works on the lines PageSection cuts out. No state is kept between calls.
 */
#include "tests/support/man_page.h"

#include <sstream>

std::vector<HelpEntry> HelpEntries(const std::string& help) {
    std::vector<HelpEntry> entries;
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line)) {
        // The length test also keeps line[2] below within the line.
        if (line.rfind("  ", 0) != 0 || line.size() < 3) {
            continue;
        }
        // A third blank marks a continuation, joined to the last description by one blank. Before
        // the first entry it has nothing to join and is dropped.
        if (line[2] == ' ') {
            if (!entries.empty()) {
                entries.back().second += ' ';
                entries.back().second += line.substr(line.find_first_not_of(' '));
            }
            continue;
        }
        // Two blanks end the term, so it may hold single ones: "  -o FILE  Write it" gives "-o
        // FILE" and "Write it". A line without such a gap is no entry.
        const size_t gap = line.find("  ", 2);
        if (gap == std::string::npos) {
            continue;
        }
        entries.push_back({line.substr(2, gap - 2), line.substr(line.find_first_not_of(' ', gap))});
    }
    return entries;
}

std::vector<std::string> HelpUsage(const std::string& help, const std::string& program) {
    // The newline in the search lets "usage: " match only at the start of a line; it is stepped
    // over below.
    const size_t start = help.rfind("usage: ", 0) == 0 ? 0 : help.find("\nusage: ");
    std::vector<std::string> forms;
    if (start == std::string::npos) {
        return forms;
    }
    std::istringstream in(help.substr(start == 0 ? 0 : start + 1));
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const size_t name = line.find(program);
        // This cuts "usage: " or the indentation before the program's name; a line without the
        // name is kept whole.
        forms.push_back(name == std::string::npos ? line : line.substr(name));
    }
    return forms;
}

std::string PlainText(const std::string& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
        } else if (line[i + 1] == 'f' && i + 2 < line.size()) {
            // Together with the loop's own step this passes three characters, the backslash, the f
            // and a one-letter font: "\fB\-x\fR" reads "-x". A backslash that ends the line is
            // kept.
            i += 2;
        } else {
            text += line[++i];
        }
    }
    return text;
}

std::vector<HelpEntry> PageEntries(const std::string& page) {
    std::vector<HelpEntry> entries;
    std::istringstream in(page);
    std::string line;
    bool termNext = false;
    bool inDescription = false;
    while (std::getline(in, line)) {
        if (line == ".TP") {
            termNext = true;
            inDescription = false;
        } else if (termNext) {
            // The line after ".TP" is the term whatever it holds; only a leading ".B " is taken
            // off.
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
            // A request or an empty line closes the description, and text after it is ignored
            // until the next ".TP".
            inDescription = false;
        }
    }
    return entries;
}

std::string PageText(const std::string& page) {
    std::istringstream in(page);
    std::string line;
    std::string text;
    while (std::getline(in, line)) {
        // A request line is dropped with its arguments, so words set by ".B word" don't appear in
        // the result.
        if (line.empty() || line[0] == '.') {
            continue;
        }
        text += PlainText(line) + " ";
    }
    return text;
}

std::vector<std::string> PageSynopsis(const std::string& page, const std::string& program) {
    std::vector<std::string> forms;
    for (const std::string& line : PageSection(page, "SYNOPSIS")) {
        // Only an exact match opens a form; lines before the first one are ignored, and later ones
        // are added to the form last opened.
        if (line == ".B " + program) {
            forms.push_back(program);
        } else if (!forms.empty() && line != ".br") {
            forms.back() += ' ';
            forms.back() += PlainText(line.rfind(".I ", 0) == 0 ? line.substr(3) : line);
        }
    }
    return forms;
}

std::vector<std::string> PageSection(const std::string& page, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) {
            // The whole line must match, and any other heading ends the section.
            inside = line == ".SH " + name;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}
