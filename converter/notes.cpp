// The port's notes on standard error.
#include "converter/notes.h"

#include <cstdarg>
#include <cstdio>

// Formats straight into stderr, so no buffer here limits a note's length.
void Note(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("gridconv: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // A format with its own final "\n" would leave an empty line.
    std::fputc('\n', stderr);
}
