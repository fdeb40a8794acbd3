#include "importer/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "importer/messages.h"

#ifndef DEMCONV_VERSION
#define DEMCONV_VERSION "0"
#endif

static constexpr const char* HelpText =
    "usage: demconv INPUT... OUTPUT.sem [--center LAT,LON] [--size KM] [--bounds W,S,E,N]\n"
    "               [--cells N] [--resampling average|bilinear|cubic|nearest] [--quiet]\n"
    "\n"
    "Imports digital elevation models into a mesh map file that terrview loads.\n"
    "INPUT is any raster GDAL reads (GeoTIFF, SRTM .hgt, ESRI ASCII grid, GSI .mem, ...),\n"
    "a GSI FG-GML DEM XML file, or a ZIP archive of such XML files. Several inputs are\n"
    "mosaicked into one surface; where they overlap, the later one wins.\n"
    "\n"
    "The window is, by default, the largest square on the ground centred in the data.\n"
    "  --center LAT,LON   centre of the window in degrees (south and west negative)\n"
    "  --size KM          side of the square window, in km on the ground\n"
    "  --bounds W,S,E,N   the window as a box in degrees; its east-west to north-south\n"
    "                     ground ratio must lie within 0.5..2\n"
    "  --cells N          rows and columns of the mesh map, 80 to 320 (default 320)\n"
    "  --resampling M     average (default), bilinear, cubic or nearest\n"
    "  --quiet            no progress and no summary\n"
    "  --help, --version  this text, the version\n"
    "\n"
    "Heights are written in tenths of a metre; no data becomes -9999. The corners of the\n"
    "header hold the window: corner 1 the south-west, corner 2 the north-east.\n";

// A finite decimal number and nothing else.
static bool ReadNumber(const char* text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value);
}

// count numbers separated by commas.
static bool ReadNumberList(const char* text, double* values, int count) {
    std::string rest = text;
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        const bool last = i == count - 1;
        if (last != (comma == std::string::npos)) {
            return false;
        }
        const std::string item = last ? rest : rest.substr(0, comma);
        if (!ReadNumber(item.c_str(), values[i])) {
            return false;
        }
        rest = last ? "" : rest.substr(comma + 1);
    }
    return true;
}

static int Refuse(const char* option, const char* value, const char* rule) {
    Say("%s %s: %s (try --help)", option, value, rule);
    return 1;
}

// Applies one option with its value. Returns -1 to go on, else the exit status.
static int ApplyOption(const std::string& name, const char* value, ImportSettings& settings) {
    double numbers[4] = {0, 0, 0, 0};
    if (name == "--center") {
        if (!ReadNumberList(value, numbers, 2) || std::fabs(numbers[0]) > 90.0 ||
            numbers[1] < -180.0 || numbers[1] > 360.0) {
            return Refuse("--center", value,
                          "needs LAT,LON in degrees, latitude -90..90, longitude -180..360");
        }
        settings.haveCenter = true;
        settings.centerLat = numbers[0];
        settings.centerLon = numbers[1] > 180.0 ? numbers[1] - 360.0 : numbers[1];
    } else if (name == "--size") {
        if (!ReadNumber(value, numbers[0]) || numbers[0] <= 0.0 || numbers[0] > 10000.0) {
            return Refuse("--size", value, "needs a side in km, more than 0 and at most 10000");
        }
        settings.haveSize = true;
        settings.sizeKm = numbers[0];
    } else if (name == "--bounds") {
        if (!ReadNumberList(value, numbers, 4)) {
            return Refuse("--bounds", value, "needs W,S,E,N in degrees");
        }
        const double w = numbers[0], s = numbers[1], e = numbers[2], n = numbers[3];
        if (s < -90.0 || n > 90.0 || s >= n) {
            return Refuse("--bounds", value, "needs -90 <= S < N <= 90");
        }
        if (w < -180.0 || w >= 360.0 || e <= w || e - w > 180.0) {
            return Refuse("--bounds", value,
                          "needs W < E, W from -180 to under 360, at most 180 degrees wide");
        }
        settings.haveBounds = true;
        settings.west = w > 180.0 ? w - 360.0 : w;
        settings.east = settings.west + (e - w);
        settings.south = s;
        settings.north = n;
    } else if (name == "--cells") {
        if (!ReadNumber(value, numbers[0]) || numbers[0] != std::floor(numbers[0]) ||
            numbers[0] < MinCells || numbers[0] > MaxCells) {
            return Refuse("--cells", value, "needs a whole number from 80 to 320");
        }
        settings.cells = static_cast<int>(numbers[0]);
    } else if (name == "--resampling") {
        const std::string method = value;
        if (method != "average" && method != "bilinear" && method != "cubic" &&
            method != "nearest") {
            return Refuse("--resampling", value, "needs average, bilinear, cubic or nearest");
        }
        settings.resampling = method;
    }
    return -1;
}

int ReadImportCommandLine(int argc, char** argv, ImportSettings& settings) {
    static const char* const WithValue[] = {"--center", "--size", "--bounds", "--cells",
                                            "--resampling"};
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("demconv %s\n", DEMCONV_VERSION);
            return 0;
        }
        if (arg == "--quiet") {
            settings.quiet = true;
            continue;
        }
        // "--name value" or "--name=value".
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        bool known = false;
        for (const char* option : WithValue) {
            known = known || name == option;
        }
        if (!known) {
            Say("unknown option %s (try --help)", arg.c_str());
            return 1;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            Say("%s needs a value (try --help)", name.c_str());
            return 1;
        }
        const int status = ApplyOption(name, value.c_str(), settings);
        if (status >= 0) {
            return status;
        }
    }
    if (files.size() < 2) {
        Say("needs at least one input and the output file (try --help)");
        return 1;
    }
    if (settings.haveBounds && (settings.haveCenter || settings.haveSize)) {
        Say("--bounds chooses the whole window: give it without --center and --size");
        return 1;
    }
    settings.output = files.back();
    files.pop_back();
    settings.inputs = files;
    return -1;
}
