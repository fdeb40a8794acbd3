// demconv's command line:
//   demconv INPUT... OUTPUT.sem [--center LAT,LON] [--size KM] [--bounds W,S,E,N]
//           [--cells N] [--resampling average|bilinear|cubic|nearest] [--quiet]
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"

struct ImportSettings {
    std::vector<std::string> inputs; // in the order given: a later one wins where they overlap
    std::string output;              // ends in .sem, .mem or .tem; or "-"
    WindowRequest window;
    int cells = 320; // rows and columns, 80..320
    std::string resampling = "average";
    bool quiet = false;
};

inline constexpr int MinCells = 80;
inline constexpr int MaxCells = 320;

// The exit status of a misused command line, as terrview's and gridconv's.
inline constexpr int UsageStatus = 2;

// The output name that stands for standard output.
inline constexpr const char* StandardOutputName = "-";

// Whether a name ends in .sem, .mem or .tem, in any case.
bool IsMeshMapName(const std::string& path);

// Reads the arguments into settings. Returns -1 to go on; otherwise the run is
// over and the value is the exit status: 0 after --help or --version, 2 after
// a "demconv:" message on standard error.
int ReadImportCommandLine(int argc, char** argv, ImportSettings& settings);
