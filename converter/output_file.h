// The converter's output file: a text file with CR LF line ends, written in
// binary through a large buffer so that every "\n" of the text becomes "\r\n"
// on every system. Every write is checked; a file that could not be written
// whole is a failure. The file itself is one of the programs' shared output
// files (common/output_file.h): written under a temporary name and renamed
// when complete, or in place where a rename would change what its name
// stands for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/output_file.h"

struct ConverterOutput {
    OutputFile file;
    std::vector<char> buffer;
    size_t used = 0;     // bytes in the buffer not yet written
    int error = 0;       // the system's error number of the first failed write, or 0
    bool opened = false; // OpenOutputFile succeeded and the file is not closed yet
};

// Begins the output file; false with the reason when it cannot be written.
bool OpenOutputFile(ConverterOutput& output, const char* path, std::string& reason);

// Writes the buffer to the file; after a failed write nothing more is written.
void FlushOutput(ConverterOutput& output);

// Room for count bytes at the end of the buffer (count at most the buffer's
// size); the caller fills them and adds count to used.
inline char* OutputSpace(ConverterOutput& output, size_t count) {
    if (output.buffer.size() - output.used < count) {
        FlushOutput(output);
    }
    return output.buffer.data() + output.used;
}

// Writes text, "\n" as "\r\n".
void WriteOutput(ConverterOutput& output, const char* text);

// Flushes and closes the file and gives it its name; false with the reason
// when anything written was lost (nothing is then left under the name, or,
// written in place, an empty file).
bool CloseOutputFile(ConverterOutput& output, std::string& reason);

// Gives the output up: nothing changes under its name (a file written in
// place is left empty, with a note).
void DiscardOutputFile(ConverterOutput& output);
