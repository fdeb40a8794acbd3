// The output file, written whole or not at all: the text goes to a temporary
// file beside the output, which is renamed over it once it is complete. A
// failure, SIGINT or SIGTERM removes the temporary file (on a signal, the
// program then ends with status 128 + the signal's number).
#pragma once

#include <string>

// Removes the temporary file on SIGINT and SIGTERM and ends the program.
void RemoveTemporaryOnSignals();

// Makes the temporary file beside path. False, with the reason in error, when
// it cannot be made (the folder is missing or not writable, the output is a folder).
bool CreateTemporaryOutput(const std::string& path, std::string& error);

// The temporary file's path while there is one, else "".
std::string TemporaryOutputPath();

// Writes the text into the temporary file and renames it to the output path.
// False, with the reason in error, when anything went wrong; the temporary
// file is gone either way.
bool CommitTemporaryOutput(const std::string& text, std::string& error);

// Removes the temporary file, if there is one.
void DiscardTemporaryOutput();

// True when both paths name one existing file on disk (the same device and inode).
bool SameFileOnDisk(const std::string& pathA, const std::string& pathB);
