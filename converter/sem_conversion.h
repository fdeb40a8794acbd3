// Conversion of a PMB file into a SEM mesh map file of 320 x 320 heights: a
// window of the input at Switches.OffsetX, Switches.OffsetY, copied cell for cell (scale 320) or
// thinned by nearest-cell decimation (larger scales).
#pragma once

#include <string>

// The fixed 1009-character header of a SEM file, without a line end of its own.
std::string SemHeaderText();

// Converts the PMB file argv[1] into the SEM file argv[2]; returns the exit status.
int ConvertToSem(char** argv);
