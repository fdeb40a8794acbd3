// The port's command-line options: taken out of the argument list wherever
// they stand, before the program reads its own arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/platform/host.h"
#include "viewer/platform/options.h"

// Shared by the whole run: ApplyOption fills it one option at a time, and ResetOptions puts the
// defaults back.
HostOptions Options;

#ifndef TERRVIEW_VERSION
// Used only when the build does not define a version.
#define TERRVIEW_VERSION "0"
#endif

namespace {

constexpr const char* HelpText =
    "usage: terrview MAPFILE [/pPALETTE] [/b] [/s] [options]\n"
    "       terrview --dem FILE [/pPALETTE] [/b] [/s] [options]\n"
    "\n"
    "options:\n"
    "  --dem FILE          fly over an elevation model (GeoTIFF, SRTM .hgt, GSI DEM XML or\n"
    "                      ZIP, any raster GDAL reads) in place of MAPFILE: terrview runs\n"
    "                      demconv (the one beside terrview, else the one on PATH) into a\n"
    "                      temporary mesh map file and loads that; terrview itself does\n"
    "                      not link GDAL\n"
    "  --headless          no window; the screen lives in memory (needs --script or --frames)\n"
    "  --script FILE       play back an input script on the virtual clock\n"
    "  --frames N          end after N frames, as if Esc were held from frame N on\n"
    "  --fps N             frames per second (default 60; 0: no pacing)\n"
    "  --screenshot FILE   at the end, write the screen as last shown (PNG)\n"
    "  --gif FILE          write every shown frame into an animated GIF\n"
    "  --record FILE       write this run's input as a script that plays it back\n"
    "  --scale N           window scale factor\n"
    "  --fullscreen        full-screen window\n"
    "  --square-pixels     no 4:3 stretch\n"
    "  --no-mouse          run as if no mouse driver were installed\n"
    "  --help, --version   this text, the version\n"
    "  --                  ends the options\n"
    "\n"
    "window keys (their key presses reach the program too):\n"
    "  F11                 full screen on and off\n"
    "  F12                 screenshot into terrview-NNNN.png, the next free number\n"
    "  Ctrl+F10            let the mouse go; a click in the window catches it again\n";

// HostTakeOptions only separates Flag from the rest: Text and Number both take the next argument
// as their value. That a number is one is checked later, in ApplyOption.
enum class OptionKind { Flag, Text, Number };

struct OptionEntry {
    const char* name;
    OptionKind kind;
};

// A new entry also needs a branch in ApplyOption. For a flag or a text option it must stand before
// the numeric test there; a flag that got as far as that test would arrive with a null value.
constexpr OptionEntry OptionTable[] = {
    {"--headless", OptionKind::Flag},   {"--script", OptionKind::Text},
    {"--frames", OptionKind::Number},   {"--fps", OptionKind::Number},
    {"--screenshot", OptionKind::Text}, {"--gif", OptionKind::Text},
    {"--record", OptionKind::Text},     {"--scale", OptionKind::Number},
    {"--fullscreen", OptionKind::Flag}, {"--square-pixels", OptionKind::Flag},
    {"--no-mouse", OptionKind::Flag},   {"--help", OptionKind::Flag},
    {"--version", OptionKind::Flag},    {"--dem", OptionKind::Text}};

// A whole decimal number 0..1,000,000,000, nothing else.
bool ParseCount(const char* text, int32_t& value) {
    // Ten characters are enough for 1000000000, and the limit keeps v well inside int64_t. Signs
    // are refused, so an option can never be given a negative number.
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
    // Ten digits can still be too many, as in 9999999999, so the value is tested before it is
    // narrowed.
    if (v > 1000000000) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Prints the message and returns the exit status 2, which callers pass straight on. Being 0 or
// more, it ends the run.
int Refuse(const char* what, const char* option) {
    std::fprintf(stderr, "terrview: %s: %s (try --help)\n", what, option);
    return 2;
}

// Applies one option with its value (nullptr for a flag). Returns -1 to go
// on, or the exit status.
int ApplyOption(const char* name, const char* value) {
    int32_t number = 0;
    // Tried on every value, text or not; the result counts only once the flag and text options
    // have been ruled out below.
    const bool numeric = value != nullptr && ParseCount(value, number);
    if (std::strcmp(name, "--help") == 0) {
        std::fputs(HelpText, stdout);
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
    } else if (std::strcmp(name, "--no-mouse") == 0) {
        Options.noMouse = true;
        // Takes effect at once, on the emulated driver, as well as being noted in Options.
        HostSetMouseInstalled(false);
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
    } else if (!numeric) {
        return Refuse("not a number", value);
    } else if (std::strcmp(name, "--frames") == 0) {
        Options.frames = number;
    } else if (std::strcmp(name, "--fps") == 0) {
        Options.fps = number;
    } else if (std::strcmp(name, "--scale") == 0) {
        // Zero is a valid count for --frames and --fps, but not for the scale.
        if (number < 1 || number > 16) {
            return Refuse("scale must be 1 to 16", value);
        }
        Options.scale = number;
    }
    return -1;
}

} // namespace

// Resets Options alone; the driver state that --no-mouse changed through HostSetMouseInstalled is
// not touched here.
void ResetOptions() {
    Options = HostOptions{};
}

// Goes through the arguments once, applying each option as it is met, so the later of two equal
// options wins. An early return leaves argc as it was, though argv may already be partly
// rearranged.
int HostTakeOptions(int& argc, char** argv) {
    int kept = 1;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || std::strncmp(arg, "--", 2) != 0) {
            // Kept arguments are moved down in place. kept never passes i, so no unread argument
            // is overwritten. From terrview --fps 30 MAP, MAP moves to argv[1] and argc becomes 2.
            argv[kept++] = argv[i];
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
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
            // The next argument is the value whatever it looks like, even if it begins with "--";
            // stepping i keeps it from being read again as an option.
            value = argv[++i];
        }
        const int status = ApplyOption(entry->name, value);
        if (status >= 0) {
            return status;
        }
    }
    argc = kept;
    // Keeps the list ended by a null pointer, as a program's argv is. kept is at most the old
    // argc, so this slot lies within the original array.
    argv[argc] = nullptr;
    // Tested after the loop so that the order of the options does not matter. A negative frames
    // means --frames was not given; --frames 0 is enough to pass.
    if (Options.headless && Options.scriptPath.empty() && Options.frames < 0) {
        std::fprintf(stderr, "terrview: --headless needs --script or --frames\n");
        return 2;
    }
    return -1;
}
