#include "converter/output_file.h"

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

bool OpenOutputFile(OutputFile& output, const char* path) {
    output.file = std::fopen(path, "wb");
    output.failed = false;
    return output.file != nullptr;
}

static void WriteBytes(OutputFile& output, const char* bytes, size_t count) {
    if (output.failed || count == 0) {
        return;
    }
    if (std::fwrite(bytes, 1, count, output.file) != count) {
        output.failed = true;
    }
}

void WriteOutput(OutputFile& output, const char* text) {
    const char* start = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            WriteBytes(output, start, static_cast<size_t>(p - start));
            WriteBytes(output, "\r\n", 2);
            start = p + 1;
        }
    }
    WriteBytes(output, start, std::strlen(start));
}

void WriteOutputF(OutputFile& output, const char* format, ...) {
    // Record starts and height fields, a dozen characters at most; a text too
    // long for the buffer marks the file as failed rather than being cut.
    char text[1100];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
        output.failed = true;
        return;
    }
    WriteOutput(output, text);
}

bool CloseOutputFile(OutputFile& output) {
    if (output.file == nullptr) {
        return !output.failed;
    }
    if (std::fflush(output.file) != 0) {
        output.failed = true;
    }
    if (std::fclose(output.file) != 0) {
        output.failed = true;
    }
    output.file = nullptr;
    return !output.failed;
}

bool SameFileOnDisk(const char* pathA, const char* pathB) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(pathA, pathB, error);
    return !error && same;
}
