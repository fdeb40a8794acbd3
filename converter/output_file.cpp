// The output file: the buffer and its checked writes.
#include "converter/output_file.h"

#include <cerrno>

#include "common/end_signals.h"

// The buffer that the records and fields are formatted into.
static constexpr size_t OutputBufferSize = 1 << 20;

bool OpenOutputFile(ConverterOutput& output, const char* path, std::string& reason) {
    output.used = 0;
    output.error = 0;
    output.opened = false;
    if (!OutputBegin(path, output.file, reason)) {
        return false;
    }
    output.buffer.resize(OutputBufferSize);
    output.opened = true;
    return true;
}

void FlushOutput(ConverterOutput& output) {
    // Every megabyte written is a point where a signal ends the run.
    StopIfEndSignal();
    const size_t count = output.used;
    output.used = 0;
    if (output.error == 0 && !OutputWrite(output.file, output.buffer.data(), count)) {
        output.error = errno;
    }
    StopIfEndSignal();
}

void WriteOutput(ConverterOutput& output, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        char* space = OutputSpace(output, 2);
        if (*p == '\n') {
            space[0] = '\r';
            space[1] = '\n';
            output.used += 2;
        } else {
            space[0] = *p;
            output.used += 1;
        }
    }
}

bool CloseOutputFile(ConverterOutput& output, std::string& reason) {
    if (!output.opened) {
        return true;
    }
    FlushOutput(output);
    output.opened = false;
    if (output.error != 0) {
        reason = OutputFailure(output.file, output.error);
        return false;
    }
    // A run interrupted at any point ends here at the latest, before its output
    // gets its name.
    StopIfEndSignal();
    return OutputCommit(output.file, reason);
}

void DiscardOutputFile(ConverterOutput& output) {
    if (output.opened) {
        output.opened = false;
        OutputAbandon(output.file);
    }
}
