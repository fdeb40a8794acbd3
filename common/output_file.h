// Output files, written by the same rules in all three programs, so that an
// output never damages a file it was not asked to write and never stands
// half written under its name:
//   - An output is written under a temporary name in its own folder
//     (NAME.PROGRAM-XXXXXX) and renamed over its name when complete, when that
//     name is absent or a regular file with no other links, of this user, that
//     may be written; the replaced file's permissions and group are kept.
//   - A symbolic link is written through: the file it leads to (or, when it
//     leads nowhere, the name it gives) takes the output by the same rules.
//   - Where a rename would change what the name stands for, the file is
//     written in place, without a temporary: devices, FIFOs and other special
//     files, a regular file with other links or of another owner, one in a
//     folder where no temporary can be made. When that cannot be done (a
//     folder, a socket, no permission), the output is refused.
//   - A file written in place that fails, or is abandoned, or is interrupted,
//     has lost its old contents: a regular file is then left empty rather than
//     half written, and the reason the program gives says so.
//   - No output may be an input of the run (outputs and inputs are compared as
//     the files they lead to; a terminal or /dev/null may be both).
// The names of the temporaries and the files written in place are kept in
// fixed slots, so that the end signals' handler (common/end_signals.h) can
// clean them up without allocating.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct OutputFile {
    std::string path;      // the name asked for
    std::string target;    // the file that takes the output: path, or where its links lead
    std::string temporary; // renamed over target when complete; empty when written in place
    int descriptor = -1;   // open for writing; -1 once a writer has taken it over
    int slot = -1;         // its place among the unfinished outputs
    bool inPlace = false;
    bool overwrites = false; // in place over contents (a regular file or a block device)
};

// The reason, as the system says it (strerror), why the output cannot be
// written now, or "it is also an input"; empty when it can. Changes nothing:
// a trial temporary is created and removed at once.
std::string OutputProblem(const std::string& path, const std::vector<std::string>& inputs = {});

// True when the output leads to the same file as one of the inputs (a
// character device, which reading does not empty, excepted).
bool OutputIsInput(const std::string& path, const std::vector<std::string>& inputs);

// Creates the temporary file of `path` (or opens the file itself, written in
// place), open for writing in `file.descriptor`; a writer that takes the
// descriptor over to close it itself sets it to -1. Returns false with the
// system's reason when it cannot.
bool OutputBegin(const std::string& path, OutputFile& file, std::string& reason);

// Writes all of the bytes to a descriptor (a write interrupted by a signal is
// taken up again); false with errno set when it could not (ENOSPC when the
// system took nothing more).
bool WriteAll(int descriptor, const char* bytes, size_t count);

// WriteAll to the output's descriptor.
bool OutputWrite(OutputFile& file, const char* bytes, size_t count);

// Ends an output written through a stream on its descriptor: flushes and
// closes the stream, then commits the file. `written` is false when the writer
// itself failed (errno then holds why, if the system said). Returns false with
// the reason, leaving no file (or, in place, an empty one).
bool OutputCloseStream(OutputFile& file, FILE* stream, bool written, std::string& reason);

// Closes the descriptor if it is still open and gives the file its name.
// Returns false with the reason; the output is then abandoned.
bool OutputCommit(OutputFile& file, std::string& reason);

// Writes a whole file made in memory: begins, writes and commits it. Returns
// false with the reason, leaving no file (or, in place, an empty one).
bool OutputWholeFile(const std::string& path, const std::string& bytes, std::string& reason);

// After a failure with the system's error number: abandons the output
// without a note and returns the reason to give ("No space left on device",
// and, in place, that the old contents are lost).
std::string OutputFailure(OutputFile& file, int error);

// Gives up an output that is not to be kept: removes its temporary; a file
// written in place over contents is emptied, with a note that they are lost.
void OutputAbandon(OutputFile& file);

// The end signals' clean-up of every output begun and not finished:
// temporaries are removed, files written in place over contents are emptied
// with a note on standard error. Async-signal-safe.
void RemoveUnfinishedOutputs();
