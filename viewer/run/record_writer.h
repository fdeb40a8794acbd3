// Recordings: a run's input written as a script that plays it back.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/run/input_event.h"

// Begins the file (under a temporary name until it is closed); false with the
// system's reason if it cannot be made.
bool RecordOpen(const std::string& path, std::string& reason);

// One piece of input delivered at frame boundary `boundary` (1 = the first).
void RecordInput(const InputEvent& event, int64_t boundary);

// Finishes the file at the run's last boundary, so that playing it back ends
// there, and gives it its name; false with the system's reason if anything
// could not be written (nothing is left then). Nothing to do when no
// recording is open.
bool RecordClose(int64_t lastBoundary, std::string& reason);

// Closes the recording and removes what was written of it.
void RecordAbandon();
