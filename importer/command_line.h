// demconv's command line:
//   demconv INPUT... OUTPUT.sem [--center LAT,LON] [--size KM] [--bounds W,S,E,N]
//           [--cells N] [--resampling average|bilinear|cubic|nearest] [--quiet]
#pragma once

#include <string>
#include <vector>

struct ImportSettings {
    std::vector<std::string> inputs; // in the order given: a later one wins where they overlap
    std::string output;
    bool haveCenter = false;
    double centerLat = 0.0; // degrees, north positive
    double centerLon = 0.0; // degrees, east positive
    bool haveSize = false;
    double sizeKm = 0.0; // side of the square window on the ground
    bool haveBounds = false;
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0; // degrees
    int cells = 320;                                         // rows and columns, 80..320
    std::string resampling = "average";
    bool quiet = false;
};

inline constexpr int MinCells = 80;
inline constexpr int MaxCells = 320;

// Reads the arguments into settings. Returns -1 to go on; otherwise the run is
// over and the value is the exit status: 0 after --help or --version, 1 after
// a "demconv:" message on standard error.
int ReadImportCommandLine(int argc, char** argv, ImportSettings& settings);
