// Recordings: a run's input written as a script that plays it back.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/platform/input_event.h"

// Creates the file; false if it cannot be made.
bool RecordOpen(const std::string& path);

// One piece of input delivered at frame boundary `boundary` (1 = the first).
void RecordInput(const InputEvent& event, int64_t boundary);

// Finishes the file at the run's last boundary, so that playing it back ends
// there; false if anything could not be written. Nothing to do when no
// recording is open.
bool RecordClose(int64_t lastBoundary);
