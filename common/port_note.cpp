// The one-line note printer.
#include "common/port_note.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* Name = "terrview";
bool MidLine = false;

} // namespace

void SetProgramName(const char* name) {
    // Keeps only the pointer, so the string must outlive every later note; a literal does.
    Name = name;
}

const char* ProgramName() {
    return Name;
}

void PortNote(const char* format, ...) {
    std::fflush(stdout);
    if (MidLine) {
        std::fputc('\n', stderr);
        // Cleared so that a second note in a row does not open with an empty line.
        MidLine = false;
    }
    std::fputs(Name, stderr);
    std::fputs(": ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // Ends the line here, so a format ending in \n would leave a blank line.
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void SetTerminalMidLine(bool midLine) {
    MidLine = midLine;
}

bool TerminalMidLine() {
    return MidLine;
}
