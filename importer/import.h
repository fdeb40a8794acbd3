// demconv's run: inputs, window, warp, the mesh map file and the summary.
#pragma once

#include "importer/command_line.h"

// Returns the exit status: 0 when the file was written, 1 after a "demconv:"
// message (no output file is left behind), 2 when the output is an input.
int RunImport(const ImportSettings& settings);

// After memory ran out: removes the temporary output and says so; status 1.
int EndOutOfMemory();
