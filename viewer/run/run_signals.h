// Ctrl+C (SIGINT) and SIGTERM during a run: the first ends the run the way
// Esc does, at the next frame boundary; a second ends the program at once,
// removing the output files not yet complete.
#pragma once

// Installs the handlers of both signals.
void CatchRunSignals();

// The signal that asked the run to end, or 0.
int RunSignal();

// Back to the system's default handling, no signal seen.
void ReleaseRunSignals();
