// The port's own "--" options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostOptions {
    bool headless = false;
    std::string scriptPath;     // empty: no script
    int32_t frames = -1;        // --frames N; -1 when not given
    int32_t fps = 60;           // 0: no pacing
    std::string screenshotPath; // at the end
    std::string gifPath;
    std::string recordPath;
    std::string demPath; // --dem FILE: imported with demconv in place of MAPFILE
    // demconv's window options given with --dem (--center, --size, --bounds,
    // --cells, --resampling), each followed by its value, in the order given.
    std::vector<std::string> demOptions;
    int32_t scale = 0; // 0: chosen to fit the display
    bool fullscreen = false;
    bool squarePixels = false;
    bool integerScaling = false; // a black border rather than a smooth fill
    bool noMouse = false;
    // --threads N: threads that draw a frame, 1..16; 0 when not given (the
    // cores the program may run on, at most 4).
    int32_t threads = 0;
    std::string mapName; // the map file's name without its folders (the window title)
};

extern HostOptions Options;

// The threads that draw a frame: --threads N, or else the processors this
// program may run on (its affinity), at most DefaultDrawThreads.
inline constexpr int32_t DefaultDrawThreads = 4;
int32_t DrawThreads();

// Takes the port's "--" options out of the argument list, wherever they stand
// (a lone "--" ends them), into Options, leaving the program's own arguments
// in argv[0..argc). Returns -1 to go on, else the exit status (0 after --help
// or --version; after a bad option, a "terrview:" message and a nonzero one).
int TakePortOptions(int& argc, char** argv);
