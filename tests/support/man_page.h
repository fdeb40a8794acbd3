// Reading a manual page and a --help text as lists of entries, so that tests
// can hold the two to each other.
#pragma once

#include <string>
#include <utility>
#include <vector>

using HelpEntry = std::pair<std::string, std::string>; // term, description

// The entries of a help text: "  TERM  DESCRIPTION", where the description may
// go on in lines indented to its column.
std::vector<HelpEntry> HelpEntries(const std::string& help);

// The usage lines of a help text (from the line that begins "usage: " to the
// next empty line), each from the program's name on.
std::vector<std::string> HelpUsage(const std::string& help, const std::string& program);

// A line of a page as it reads: font changes gone, \- a minus, \\ a backslash.
std::string PlainText(const std::string& line);

// The entries of a page: each ".TP", then the term (bold), then the
// description up to the next request.
std::vector<HelpEntry> PageEntries(const std::string& page);

// The running text of a page, lines joined with blanks, requests left out.
std::string PageText(const std::string& page);

// The SYNOPSIS section as it reads: one line for each form of the command
// (each begins with ".B PROGRAM").
std::vector<std::string> PageSynopsis(const std::string& page, const std::string& program);

// The lines of a page's section (".SH NAME" up to the next ".SH"), as written.
std::vector<std::string> PageSection(const std::string& page, const std::string& name);
