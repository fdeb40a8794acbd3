// The converter's output file: a text file with CR LF line ends, written in
// binary through a large buffer so that every "\n" of the text becomes "\r\n"
// on every system. Every write is checked; a file that could not be written
// whole is a failure.
//
// The output is written under a temporary name in the same folder and renamed
// to its own name when it is complete, so that a run that fails or is
// interrupted never leaves a half-written file under that name (an earlier
// file of that name stays as it was). Where a rename would change what the name
// stands for, the file is written in place as before: a device or pipe, a file
// with other hard links or of another owner, a symbolic link that leads
// nowhere, a folder the temporary cannot be made in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct OutputFile {
    int fd = -1;
    std::string path;     // where the finished file goes (a symbolic link's target)
    std::string tempPath; // the temporary it is written to; empty when written in place
    std::vector<char> buffer;
    size_t used = 0;     // bytes in the buffer not yet written
    bool failed = false; // a write, the flush, the close or the rename went wrong
};

// Creates the temporary (or creates or empties the file itself when it is
// written in place); false when the output cannot be created.
bool OpenOutputFile(OutputFile& output, const char* path);

// Writes the buffer to the file; after a failed write nothing more is written.
void FlushOutput(OutputFile& output);

// Room for count bytes at the end of the buffer (count at most the buffer's
// size); the caller fills them and adds count to used.
inline char* OutputSpace(OutputFile& output, size_t count) {
    if (output.buffer.size() - output.used < count) {
        FlushOutput(output);
    }
    return output.buffer.data() + output.used;
}

// Writes text, "\n" as "\r\n".
void WriteOutput(OutputFile& output, const char* text);

// Flushes and closes the file and gives it its name; false when anything
// written was lost (the temporary is then removed).
bool CloseOutputFile(OutputFile& output);

// Closes the file and removes the temporary: nothing changes under the output's
// name (a file written in place is left empty).
void DiscardOutputFile(OutputFile& output);

// True when both paths name one existing file on disk (the same device and
// inode), however they are spelled: a hard link or another path to it counts.
bool SameFileOnDisk(const char* pathA, const char* pathB);
