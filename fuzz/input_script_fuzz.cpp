// Fuzz target: the input-script parser. Its messages must be one printable
// line, and blanks before a command must change nothing: a script whose lines
// are indented by a space, a tab or a carriage return reads as the same
// commands (or fails with the same message).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/run/input_script.h"

namespace {

bool SameCommands(const std::vector<ScriptCommand>& a, const std::vector<ScriptCommand>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].op != b[i].op || a[i].prefix != b[i].prefix || a[i].code != b[i].code ||
            a[i].first != b[i].first || a[i].second != b[i].second ||
            a[i].fileName != b[i].fileName || a[i].line != b[i].line) {
            return false;
        }
    }
    return true;
}

std::string Indented(const std::string& text, char blank) {
    std::string indented(1, blank);
    for (char ch : text) {
        indented += ch;
        if (ch == '\n') {
            indented += blank;
        }
    }
    return indented;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    const bool parsed = ParseScript(text, "script", commands, error);
    if (!parsed) {
        for (char ch : error) {
            if (ch < 32 || ch > 126) {
                std::abort();
            }
        }
    }

    for (char blank : {' ', '\t', '\r'}) {
        std::vector<ScriptCommand> again;
        std::string againError;
        if (ParseScript(Indented(text, blank), "script", again, againError) != parsed ||
            againError != error || !SameCommands(commands, again)) {
            std::abort();
        }
    }
    return 0;
}
