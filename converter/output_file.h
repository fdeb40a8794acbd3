// The converter's output file: a text file with CR LF line ends, written in
// binary so that every "\n" of the text becomes "\r\n" on every system. Every
// write is checked; a file that could not be written whole is a failure.
#pragma once

#include <cstdio>

struct OutputFile {
    std::FILE* file = nullptr;
    bool failed = false; // a write, the flush or the close went wrong
};

// Creates or empties the file; false when it cannot be created.
bool OpenOutputFile(OutputFile& output, const char* path);

// Writes text, "\n" as "\r\n". After a failed write nothing more is written.
void WriteOutput(OutputFile& output, const char* text);

// Writes the text that printf would make of format and its arguments.
void WriteOutputF(OutputFile& output, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Flushes and closes the file; false when anything written was lost.
bool CloseOutputFile(OutputFile& output);

// True when both paths name one existing file on disk (the same device and
// inode), however they are spelled: a hard link or another path to it counts.
bool SameFileOnDisk(const char* pathA, const char* pathB);
