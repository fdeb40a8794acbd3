// Output files (screenshots, GIFs, recordings): each is written under a
// temporary name in its own folder and renamed to its name once complete, so
// that no half-written file ever stands under the name asked for.
#pragma once

#include <cstdio>
#include <string>

struct OutputFile {
    std::string path;      // the name asked for
    std::string target;    // the file it names: a symbolic link's target, else the path
    std::string temporary; // where it is being written
    int descriptor = -1;   // open for writing; -1 once a writer has taken it over
    int slot = -1;         // its place in the list a second signal removes
};

// Why the file could not be written now, as the system says it (strerror);
// empty when it can. The check creates and removes a temporary file beside it.
std::string OutputProblem(const std::string& path);

// Creates the temporary file of `path`, open for writing in `file.descriptor`
// (a writer that takes the descriptor over, to close it itself, sets it to -1).
// Returns false with the system's reason when it cannot.
bool OutputBegin(const std::string& path, OutputFile& file, std::string& reason);

// Ends an output written through a stream on its descriptor: flushes and
// closes the stream, then commits the file. `written` is false when the writer
// itself failed (errno then holds why, if the system said). Returns false with
// the system's reason, leaving no file.
bool OutputCloseStream(OutputFile& file, FILE* stream, bool written, std::string& reason);

// After the writer has closed the descriptor: gives the file its name. Returns
// false with the system's reason (the temporary file is then removed).
bool OutputCommit(OutputFile& file, std::string& reason);

// Removes the temporary file of an output that is not to be kept, closing
// the descriptor if it is still open.
void OutputAbandon(OutputFile& file);

// Removes the temporary files of every output begun and not yet committed.
// Async-signal-safe: only unlink() on names stored beforehand.
void RemoveUnfinishedOutputs();
