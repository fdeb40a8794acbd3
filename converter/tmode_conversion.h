// The headerless T-mode conversion: the whole PMB input as data records, at the
// scale 256 (cell for cell) or thinned by nearest-cell decimation.
#pragma once

// Converts the PMB file argv[1] into records in argv[2]; returns the exit status.
int ConvertTMode(char** argv);
