/*
 * Turns demconv's arguments into an ImportSettings or ends with a message and a status.
 * ReadImportCommandLine walks argv once, tells file names from options and hands an option that
 * takes a value to ApplyOption, which checks text and range before it stores anything. One
 * convention runs through both: -1 means go on, 0 or more is the exit status. Rules that need more
 * than one argument, such as which file is the output, are checked after the walk, since options
 * and files may come in any order.
 */
#include "importer/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/port_note.h"
#include "importer/core/dem_xml.h"
#include "importer/core/input_rules.h"

#ifndef DEMCONV_VERSION
#define DEMCONV_VERSION "0"
#endif

// A printf format: its placeholders must match, in order and type, the arguments that
// ReadImportCommandLine passes for --help, and a literal percent sign added here must be doubled.
static constexpr const char* HelpText =
    "usage: demconv INPUT... OUTPUT.sem [--center LAT,LON] [--size KM] [--bounds W,S,E,N]\n"
    "               [--cells N] [--resampling average|bilinear|cubic|nearest] [--quiet]\n"
    "\n"
    "Imports digital elevation models into a mesh map file that terrview loads.\n"
    "INPUT is a raster of the formats below, a GSI FG-GML DEM XML file, or a ZIP\n"
    "archive of such XML files. Several inputs are warped onto the window in turn;\n"
    "where they overlap, the later one wins. OUTPUT ends in .sem, .mem or .tem;\n"
    "- writes the file to standard output (and no summary), as terrview --dem\n"
    "reads it.\n"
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
    "Heights are written in tenths of a metre (the band's scale, offset and unit\n"
    "applied); no data becomes -9999. The corners of the header hold the window:\n"
    "corner 1 the south-west, corner 2 the north-east.\n"
    "\n"
    "Raster formats read (GDAL drivers; formats whose files can name other files or\n"
    "addresses, such as VRT, are refused: make them GeoTIFFs with gdal_translate):\n"
    "  %s\n"
    "Limits no real data reaches:\n"
    "  a raster of at most %lld pixels, more only when its file holds a byte\n"
    "  for every %lld of the rest; ZIP archives nested at most %d deep, with at most\n"
    "  %ld members, an archive inside another of at most %lld MB; a DEM XML\n"
    "  file of at most %lld MB and %ld elements; a tile of at most %ld\n"
    "  points and %ld points of tiles in all; %lld MB read from a pipe.\n"
    "\n"
    "exit status:\n"
    "  0                  the file was written\n"
    "  1                  the work failed: a message on standard error says why, and\n"
    "                     nothing changed under the output's name\n"
    "  2                  the command line was misused: an unknown option or value,\n"
    "                     no output name, an output that does not end in .sem, .mem\n"
    "                     or .tem or that is an input\n"
    "  128+N              ended by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT,\n"
    "                     141 SIGPIPE, 143 SIGTERM); the temporary file is removed\n";

// The allowed formats, in lines of at most 80 characters indented by two.
static std::string DriverNames() {
    std::string names, line;
    for (const std::string& name : AllowedRasterDrivers()) {
        const std::string item = (line.empty() ? "" : ", ") + name;
        // The sum is the indent of two, the line so far, the item with its leading ", " and one
        // for the comma that a break adds. A line of 70 characters and an item of 8 give 81, so
        // the name starts a new line, without the separator.
        if (2 + line.size() + item.size() + 1 > 80) {
            names += line + ",\n  ";
            line = name;
        } else {
            line += item;
        }
    }
    return names + line;
}

// A finite decimal number and nothing else.
static bool ReadNumber(const char* text, double& value) {
    // strtod reports overflow through errno but does not reset it on success, so a value left by
    // an earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    // Refuses empty text (end stays at text), trailing characters as in "12km", values out of
    // double's range, and the "inf" and "nan" that strtod itself accepts.
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value);
}

// count numbers separated by commas.
static bool ReadNumberList(const char* text, double* values, int count) {
    std::string rest = text;
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        const bool last = i == count - 1;
        // Each number but the last needs a comma after it, and the last must have none. With count
        // 2, "35" fails at the first number for lack of a comma, and "35,139,5" at the second for
        // having one.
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
    PortNote("%s %s: %s (try --help)", option, value, rule);
    return UsageStatus;
}

bool IsMeshMapName(const std::string& path) {
    // The size is tested first, since path.size() - 4 would wrap around on a name shorter than a
    // dot and three letters.
    if (path.size() < 4 || path[path.size() - 4] != '.') {
        return false;
    }
    std::string ending;
    for (size_t i = path.size() - 3; i < path.size(); ++i) {
        ending += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    }
    return ending == "sem" || ending == "mem" || ending == "tem";
}

// Applies one option with its value. Returns -1 to go on, else the exit status.
static int ApplyOption(const std::string& name, const char* value, ImportSettings& settings) {
    // Scratch space for the values read. A setting is stored only after its checks pass, and an
    // option given twice keeps the later value.
    double numbers[4] = {0, 0, 0, 0};
    if (name == "--center") {
        if (!ReadNumberList(value, numbers, 2) || std::fabs(numbers[0]) > 90.0 ||
            numbers[1] < -180.0 || numbers[1] > 360.0) {
            return Refuse("--center", value,
                          "needs LAT,LON in degrees, latitude -90..90, longitude -180..360");
        }
        settings.window.haveCenter = true;
        settings.window.centerLat = numbers[0];
        settings.window.centerLon = numbers[1];
    } else if (name == "--size") {
        if (!ReadNumber(value, numbers[0]) || numbers[0] <= 0.0 || numbers[0] > 10000.0) {
            return Refuse("--size", value, "needs a side in km, more than 0 and at most 10000");
        }
        settings.window.haveSize = true;
        settings.window.sizeKm = numbers[0];
    } else if (name == "--bounds") {
        if (!ReadNumberList(value, numbers, 4)) {
            return Refuse("--bounds", value, "needs W,S,E,N in degrees");
        }
        const double w = numbers[0], s = numbers[1], e = numbers[2], n = numbers[3];
        if (s < -90.0 || n > 90.0 || s >= n) {
            return Refuse("--bounds", value, "needs -90 <= S < N <= 90");
        }
        // E may pass 180 or 360, so that a window across the date line keeps W < E: 170,-10,190,10
        // is 20 degrees wide, while 170,-10,-170,10 is refused for E below W.
        if (w < -180.0 || w >= 360.0 || e <= w || e - w > 180.0) {
            return Refuse("--bounds", value,
                          "needs W < E, W from -180 to under 360, at most 180 degrees wide");
        }
        settings.window.haveBounds = true;
        settings.window.west = w;
        settings.window.east = e;
        settings.window.south = s;
        settings.window.north = n;
    } else if (name == "--cells") {
        // Compared with its floor, so "300" and "3e2" pass and "300.5" does not. The range is
        // tested before the cast to int, which therefore cannot overflow. The message spells out
        // MinCells and MaxCells as digits and has to change with them.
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
    // Also reached, without a message, by a name that no branch knows. WithValue in
    // ReadImportCommandLine keeps such names out, so an option added there needs a branch here.
    return -1;
}

int ReadImportCommandLine(int argc, char** argv, ImportSettings& settings) {
    static const char* const WithValue[] = {"--center", "--size", "--bounds", "--cells",
                                            "--resampling"};
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" counts as a file name, since it stands for standard output, and after "--" so
        // does everything, even a name that starts with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Answered as soon as it is met: arguments after it are not looked at, while a bad one
        // before it has already ended the run.
        if (arg == "--help") {
            std::printf(HelpText, DriverNames().c_str(), MaxRasterPixels, RasterPixelsPerByte,
                        MaxZipDepth, MaxZipMembers, MaxNestedZipBytes >> 20, MaxDemXmlBytes >> 20,
                        MaxDemXmlElements, MaxDemTilePoints, MaxDemPointsInAll,
                        MaxPipedBytes >> 20);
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
            PortNote("unknown option %s (try --help)", arg.c_str());
            return UsageStatus;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so that negative values work: in
            // "--center -33.9,151.2" the dash does not make the value an option. Raising i keeps
            // the loop from reading it again.
            value = argv[++i];
        } else {
            PortNote("%s needs a value (try --help)", name.c_str());
            return UsageStatus;
        }
        const int status = ApplyOption(name, value.c_str(), settings);
        if (status >= 0) {
            return status;
        }
    }
    if (files.size() < 2) {
        PortNote("needs at least one input and the output file (try --help)");
        return UsageStatus;
    }
    if (settings.window.haveBounds && (settings.window.haveCenter || settings.window.haveSize)) {
        PortNote("--bounds chooses the whole window: give it without --center and --size");
        return UsageStatus;
    }
    // The last name is taken as the output, so a forgotten one would turn an input into the
    // target; the ending gives that away for a name such as "dem.tif".
    if (files.back() != StandardOutputName && !IsMeshMapName(files.back())) {
        PortNote("%s: the output must end in .sem, .mem or .tem; did you forget the output name?",
                 files.back().c_str());
        return UsageStatus;
    }
    settings.output = files.back();
    files.pop_back();
    settings.inputs = files;
    return -1;
}
