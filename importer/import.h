// demconv's run: inputs, mosaic, window, warp, the mesh map file and the summary.
#pragma once

#include "importer/command_line.h"

// Returns the exit status: 0 when the file was written, 1 after a "demconv:"
// message (no output file is left behind).
int RunImport(const ImportSettings& settings);
