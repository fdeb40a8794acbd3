/*
 * Writes the prefix, the formatted text and a line end to standard error.
 */
#include "importer/messages.h"

#include <cstdarg>
#include <cstdio>

void Say(const char* format, ...) {
    std::fputs("demconv: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
