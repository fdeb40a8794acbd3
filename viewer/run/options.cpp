// The port's command-line options: taken out of the argument list wherever
// they stand, before the program reads its own arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "viewer/pc/machine.h"
#include "viewer/run/key_bindings.h"
#include "viewer/run/options.h"

// Sorts the command line into "--" options and the program's own arguments. TakePortOptions walks
// argv once, looks each option up in OptionTable, fetches its value if it takes one and hands both
// to ApplyOption, which stores them in the global Options. What depends on several options
// together is checked after the walk, so their order on the command line does not matter.
// DrawThreads reads Options.threads, so it gives the user's choice only after TakePortOptions has
// run.
HostOptions Options;

// A number given with --threads wins outright and may go beyond DefaultDrawThreads, up to the 16
// that ApplyOption lets through; the cap of 4 holds only for a count found here.
int32_t DrawThreads() {
#if defined(__EMSCRIPTEN__)
    // Options.threads is not looked at here, so --threads is still parsed and range-checked but
    // changes nothing.
    return 1; // the page draws on its one thread
#else
    if (Options.threads > 0) {
        return Options.threads;
    }
    // The standard library may answer 0 when it cannot tell; the clamp below turns that into 1.
    int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
#if defined(__linux__)
    // The processors this program may run on, which a taskset or a container
    // can make fewer than the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // When the call fails, the count from hardware_concurrency stays in force.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = CPU_COUNT(&allowed);
    }
#endif
    // So 12 processors give 4 threads, 2 give 2, and an unknown count of 0 gives 1.
    return std::clamp(cores, 1, DefaultDrawThreads);
#endif
}

#ifndef TERRVIEW_VERSION
// Used when the build defines no version of its own; --version then prints "terrview 0".
#define TERRVIEW_VERSION "0"
#endif

namespace {

// Up to the program's keys.
constexpr const char* HelpStart =
    "usage: terrview MAPFILE [/pPALETTE] [/b] [/s] [options]\n"
    "       terrview --dem FILE [/pPALETTE] [/b] [/s] [options]\n"
    "\n"
    "Flies over the mesh map file MAPFILE (MEM, SEM or TEM) in VGA mode 13h,\n"
    "320 x 200, drawn as points or as shaded polygons.\n"
    "\n"
    "switches (also with - and in upper case):\n"
    "  /pPALETTE           base colours from the palette file PALETTE (several\n"
    "                      allowed; the last good one wins)\n"
    "  /b                  never show the rate figure\n"
    "  /s                  in surface mode, leave out the cells without data\n"
    "\n"
    "options:\n"
    "  --dem FILE          fly over an elevation model (GeoTIFF, SRTM .hgt, GSI DEM\n"
    "                      XML or ZIP, the rasters demconv reads) in place of\n"
    "                      MAPFILE: terrview runs demconv (the one beside terrview,\n"
    "                      else the one on PATH) and loads the mesh map file it\n"
    "                      makes, which never gets a name on disk; terrview itself\n"
    "                      does not link GDAL\n"
    "  --center LAT,LON    with --dem, handed to demconv: the window's centre\n"
    "  --size KM           with --dem: the side of the square window on the ground\n"
    "  --bounds W,S,E,N    with --dem: the window as a box of degrees\n"
    "  --cells N           with --dem: rows and columns, 80 to 320 (default 320)\n"
    "  --resampling M      with --dem: average (default), bilinear, cubic or nearest\n"
    "  --headless          no window; the screen lives in memory (needs --script or\n"
    "                      --frames)\n"
    "  --script FILE       play back an input script on the virtual clock\n"
    "  --frames N          end after N frames, as if Esc were held from frame N on\n"
    "  --fps N             frames per second (default 60; 0: no pacing)\n"
    "  --screenshot FILE   at the end, write the screen as last shown (PNG)\n"
    "  --gif FILE          write every shown frame into an animated GIF\n"
    "  --record FILE       write this run's input as a script that plays it back\n"
    "  --scale N           window scale factor (at most what fits the display)\n"
    "  --fullscreen        full-screen window\n"
    "  --square-pixels     no 4:3 stretch\n"
    "  --integer-scaling   whole multiples only: a black border instead of a smooth\n"
    "                      fill of the window\n"
    "  --no-mouse          run as if no mouse driver were installed\n"
    "  --threads N         threads that draw a frame, 1 to 16 (default: the cores\n"
    "                      the program may run on, at most 4; the page draws on\n"
    "                      one): the same pictures with any number\n"
    "  --help, --version   this text, the version\n"
    "  --                  ends the options\n"
    "\n"
    "keys (held keys act every frame, and turning and moving speed up after a few\n"
    "frames; with a Shift key held, the turning keys turn the terrain model):\n";

// After the program's keys (KeyBindings), the mouse, then the window's keys.
constexpr const char* HelpMouse =
    "\n"
    "mouse, free mode (motion with the buttons held):\n"
    "  no button           turn left / right, pitch (mouse away / towards)\n"
    "  left button         move sideways and along the view\n"
    "  right button        move sideways and up / down\n"
    "  both buttons        turn the terrain model\n"
    "\n"
    "mouse, flight mode:\n"
    "  no button           roll and pitch: the camera banks and flies forward\n"
    "  left button         look around (look offset)\n"
    "  right click         invert pitch and centre the look\n"
    "\n"
    "window keys (their key presses reach the program too):\n";

// After the window's keys.
constexpr const char* HelpEnd =
    "\n"
    "environment:\n"
    "  SDL_RENDER_DRIVER   the renderer that scales the picture into the window:\n"
    "                      software (SDL's own), opengl, opengles2, ...; without it,\n"
    "                      SDL's first accelerated one, or on X11 SDL's software\n"
    "                      renderer when OpenGL draws on the processor (llvmpipe)\n"
    "  TERRVIEW_SIMD       the vector target of the hot loops: scalar (the plain\n"
    "                      code), sse4, avx2 or avx512 (the same pictures on each);\n"
    "                      without it, the best this processor has\n"
    "\n"
    "exit status:\n"
    "  0                   after Esc, the end of the script or of --frames; after\n"
    "                      --help and --version\n"
    "  1                   the work failed: the map file cannot be opened or\n"
    "                      loaded, a script cannot be read or has a fault, an output\n"
    "                      file cannot be written, no window opens, the import of\n"
    "                      --dem failed\n"
    "  2                   the command line was misused: no map file, an unknown\n"
    "                      option, an option without its value or with a bad one,\n"
    "                      --dem beside a map file; TERRVIEW_SIMD names no target\n"
    "                      or one this processor lacks\n"
    "  128+N               ended by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT,\n"
    "                      141 SIGPIPE, 143 SIGTERM), the output files finished\n"
    "                      first\n"
    "\n"
    "The figure NNNNKP at the top left is the rate: thousands of grid points drawn\n"
    "per second (after the first second or so; /b hides it).\n";

// What follows the option's name. Text and Number both take the next argument and TakePortOptions
// treats them alike; that a Number really is one is found out in ApplyOption, which goes by the
// name and never sees the kind.
enum class OptionKind { Flag, Text, Number };

struct OptionEntry {
    const char* name;
    OptionKind kind;
};

// The options that are accepted; a name must match whole, so "--fps=30" is unknown while "--fps
// 30" works. Each entry also needs its branch in ApplyOption, since the table only says whether a
// value follows.
constexpr OptionEntry OptionTable[] = {
    {"--headless", OptionKind::Flag},   {"--script", OptionKind::Text},
    {"--frames", OptionKind::Number},   {"--fps", OptionKind::Number},
    {"--screenshot", OptionKind::Text}, {"--gif", OptionKind::Text},
    {"--record", OptionKind::Text},     {"--scale", OptionKind::Number},
    {"--fullscreen", OptionKind::Flag}, {"--square-pixels", OptionKind::Flag},
    {"--no-mouse", OptionKind::Flag},   {"--integer-scaling", OptionKind::Flag},
    {"--threads", OptionKind::Number},  {"--help", OptionKind::Flag},
    {"--version", OptionKind::Flag},    {"--dem", OptionKind::Text},
    {"--center", OptionKind::Text},     {"--size", OptionKind::Text},
    {"--bounds", OptionKind::Text},     {"--cells", OptionKind::Text},
    {"--resampling", OptionKind::Text}};

// The options handed to demconv with --dem.
constexpr const char* DemWindowOptions[] = {"--center", "--size", "--bounds", "--cells",
                                            "--resampling"};

// A whole decimal number 0..1,000,000,000, nothing else.
bool ParseCount(const char* text, int32_t& value) {
    // Ten characters are enough for 1,000,000,000 and keep the sum below far inside 64 bits.
    // Leading zeros count towards the length, so "00000000005" is refused although its value is
    // small.
    if (*text == '\0' || std::strlen(text) > 10) {
        return false;
    }
    int64_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        v = v * 10 + (*p - '0');
    }
    // Ten digits can still be too large: "2000000000" passes the length test and is turned down
    // here, before the cast to 32 bits. `value` is left untouched on each failure.
    if (v > 1000000000) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Returns the exit status for misuse, so that a caller can report and leave in one statement.
// `option` is whatever was at fault, the option or its value: "--scale 40" prints "terrview: scale
// must be 1 to 16: 40 (try --help)".
int Refuse(const char* what, const char* option) {
    std::fprintf(stderr, "terrview: %s: %s (try --help)\n", what, option);
    return 2;
}

// Applies one option with its value (nullptr for a flag). Returns -1 to go
// on, or the exit status.
int ApplyOption(const char* name, const char* value) {
    int32_t number = 0;
    // Tried on text values as well, where the result is simply not used; a file named "123" is
    // still taken as a path. A flag has no value and is never numeric.
    const bool numeric = value != nullptr && ParseCount(value, number);
    if (std::strcmp(name, "--help") == 0) {
        // The key sections are built from KeyBindings on each call, so a new row there appears in
        // the help without touching the texts above.
        const std::string help = HelpStart + KeyHelpLines(KeyScope::Program) + HelpMouse +
                                 KeyHelpLines(KeyScope::Window) + HelpEnd;
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("terrview %s\n", TERRVIEW_VERSION);
        return 0;
    }
    if (std::strcmp(name, "--headless") == 0) {
        Options.headless = true;
    } else if (std::strcmp(name, "--fullscreen") == 0) {
        Options.fullscreen = true;
    } else if (std::strcmp(name, "--square-pixels") == 0) {
        Options.squarePixels = true;
    } else if (std::strcmp(name, "--integer-scaling") == 0) {
        Options.integerScaling = true;
    } else if (std::strcmp(name, "--no-mouse") == 0) {
        Options.noMouse = true;
        // Takes effect at once, while the rest of the command line is still unread, unlike the
        // other options, which only leave a value in Options.
        MachineSetMouseInstalled(false);
    } else if (std::strcmp(name, "--script") == 0) {
        Options.scriptPath = value;
    } else if (std::strcmp(name, "--screenshot") == 0) {
        Options.screenshotPath = value;
    } else if (std::strcmp(name, "--gif") == 0) {
        Options.gifPath = value;
    } else if (std::strcmp(name, "--record") == 0) {
        Options.recordPath = value;
    } else if (std::strcmp(name, "--dem") == 0) {
        Options.demPath = value;
    } else if (std::find_if(std::begin(DemWindowOptions), std::end(DemWindowOptions),
                            [&](const char* option) { return std::strcmp(name, option) == 0; }) !=
               std::end(DemWindowOptions)) {
        // Name and value go in as a pair, so names stand at even indexes. Unlike the other
        // options, a repeated one does not replace the earlier: both pairs are kept, and the
        // values are not checked here.
        Options.demOptions.insert(Options.demOptions.end(), {name, value});
    } else if (!numeric) {
        // Only Number options should get this far, so `value` is not null here. A new Flag or Text
        // option must have its branch above this one, or it would be handled as a bad number.
        return Refuse("not a number", value);
    } else if (std::strcmp(name, "--frames") == 0) {
        // 0 is a valid count and differs from "not given", which is -1; ParseCount never yields a
        // negative number.
        Options.frames = number;
    } else if (std::strcmp(name, "--fps") == 0) {
        Options.fps = number;
    } else if (std::strcmp(name, "--scale") == 0) {
        if (number < 1 || number > 16) {
            return Refuse("scale must be 1 to 16", value);
        }
        Options.scale = number;
    } else if (std::strcmp(name, "--threads") == 0) {
        if (number < 1 || number > 16) {
            return Refuse("threads must be 1 to 16", value);
        }
        Options.threads = number;
    }
    return -1;
}

} // namespace

// Options are handled strictly from left to right, and the first one that returns a status ends
// the walk: "--bogus --help" is refused with 2, "--help --bogus" prints the help and gives 0. On
// such an early return argc is unchanged and argv may be partly shifted, so the arguments should
// not be used any further.
int TakePortOptions(int& argc, char** argv) {
    int kept = 1;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || std::strncmp(arg, "--", 2) != 0) {
            // `kept` never runs ahead of `i`, so moving an argument down overwrites only slots
            // already read. "terrview --fps 30 a.mem /b" leaves a.mem in argv[1], /b in argv[2]
            // and argc at 3.
            argv[kept++] = argv[i];
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            // The lone "--" is itself dropped; after it even an argument such as "--x.mem" is kept
            // for the program.
            optionsEnded = true;
            continue;
        }
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& candidate : OptionTable) {
            if (std::strcmp(arg, candidate.name) == 0) {
                entry = &candidate;
            }
        }
        if (entry == nullptr) {
            return Refuse("unknown option", arg);
        }
        const char* value = nullptr;
        if (entry->kind != OptionKind::Flag) {
            if (i + 1 >= argc) {
                return Refuse("option needs a value", arg);
            }
            // The next argument is taken whatever it looks like: "--script --gif" makes "--gif"
            // the script's path. Advancing `i` keeps the value from being read as an argument of
            // its own.
            value = argv[++i];
        }
        const int status = ApplyOption(entry->name, value);
        if (status >= 0) {
            return status;
        }
    }
    argc = kept;
    // Restores the null that ends an argument list, now that the list may be shorter.
    argv[argc] = nullptr;
    // The window names the file flown over: the elevation model of --dem,
    // else the map file.
    const char* flown = !Options.demPath.empty() ? Options.demPath.c_str()
                        : argc >= 2              ? argv[1]
                                                 : "";
    // "maps/alps.sem" gives "alps.sem"; a name without a slash is used whole, and with nothing to
    // fly over the title name is empty.
    const char* slash = std::strrchr(flown, '/');
    Options.mapName = slash != nullptr ? slash + 1 : flown;
    // Without a window, a script or a frame count has to bring the run to its end. Checked after
    // the loop because --frames may stand behind --headless.
    if (Options.headless && Options.scriptPath.empty() && Options.frames < 0) {
        std::fprintf(stderr, "terrview: --headless needs --script or --frames\n");
        return 2;
    }
    // Since the pairs start with a name, front() is the first window option given, and the message
    // names that one.
    if (!Options.demOptions.empty() && Options.demPath.empty()) {
        std::fprintf(stderr, "terrview: %s chooses the window of --dem FILE: give it with --dem\n",
                     Options.demOptions.front().c_str());
        return 2;
    }
    return -1;
}
