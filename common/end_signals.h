// The signals that ask a program to end: SIGINT (Ctrl+C), SIGTERM, SIGHUP (the
// terminal went away), SIGQUIT (Ctrl+\) and SIGPIPE (the reader of an output
// pipe went away). All three programs handle them alike: the unfinished
// outputs are removed (common/output_file.h) and the exit status is 128 + the
// signal's number. A signal the program was started with ignored (SIGHUP under
// nohup, SIGINT of a background job) stays ignored.
#pragma once

#include <csignal>

inline constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// What the first end signal does.
enum class FirstEndSignal {
    EndsAtOnce, // removes the unfinished outputs and ends the program
    IsNoted,    // is noted for EndSignal(), so that the program ends its run
                // itself; a second one ends the program at once
};

// Installs the handlers (without restarting the reads and writes they
// interrupt, so that a program waiting on a pipe or a terminal notices them).
void CatchEndSignals(FirstEndSignal first);

// The number of the first end signal caught, 0 while none came.
int EndSignal();

// When an end signal was noted: removes the unfinished outputs, flushes
// standard output and ends the program with 128 + the signal's number.
void StopIfEndSignal();

// Back to the handling the program started with, no signal noted.
void ReleaseEndSignals();

// Holds the end signals off while it lives (a temporary file being created or
// renamed, so that the handler never sees it half done).
struct EndSignalsHeld {
    sigset_t previous;
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
};
