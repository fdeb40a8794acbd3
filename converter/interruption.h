// Interrupted runs. SIGINT and SIGTERM end a run cleanly: the first signal is
// noticed where the program waits for its files and before an output gets its
// name, the unfinished output is removed and the exit status is 128 + the
// signal's number; a second signal ends the program at once, removing the
// unfinished output too.
#pragma once

// Installs the handlers of SIGINT and SIGTERM (without restarting the reads and
// writes they interrupt, so that a run waiting on a pipe notices them).
void CatchInterruptions();

// The number of the first signal caught, 0 while none came.
int InterruptionSignal();

// The output being written: a temporary file to remove, or (removable false)
// a file written in place, which is emptied. path is copied. fd -1: none.
void SetUnfinishedOutput(const char* path, int fd, bool removable);

// When a signal was caught: removes or empties the unfinished output, flushes
// standard output and ends the program with 128 + the signal's number.
void StopIfInterrupted();
