#include "importer/import.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/end_signals.h"
#include "common/output_file.h"
#include "common/port_note.h"
#include "importer/core/mesh_map_writer.h"
#include "importer/gdal/gdal_import.h"

namespace {

// An angle in degrees as 36°26'58.0" N, to a tenth of a second.
std::string AngleText(double degrees, char positive, char negative) {
    const long long tenths = std::llround(std::fabs(degrees) * 36000.0);
    char text[64];
    std::snprintf(text, sizeof text, "%lld°%02lld'%02lld.%lld\" %c", tenths / 36000,
                  tenths / 600 % 60, tenths / 10 % 60, tenths % 10,
                  degrees < 0.0 ? negative : positive);
    return text;
}

std::string CornerSummary(double lat, double lon) {
    double east = std::fmod(lon, 360.0);
    east = east > 180.0 ? east - 360.0 : east < -180.0 ? east + 360.0 : east;
    return AngleText(lat, 'N', 'S') + " " + AngleText(east, 'E', 'W');
}

void PrintSummary(const ImportSettings& settings, const std::vector<std::string>& names,
                  const GeoWindow& window, const MeshMapCounts& counts) {
    const int n = settings.cells;
    const double middle = (window.south + window.north) / 2.0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::printf("%-10s%s\n", i == 0 ? "source:" : "", names[i].c_str());
    }
    std::printf("%-10s%s (south-west) to %s (north-east)\n",
                "window:", CornerSummary(window.south, window.west).c_str(),
                CornerSummary(window.north, window.east).c_str());
    std::printf("%-10s%d x %d\n", "cells:", n, n);
    std::printf("%-10s%.1f m north-south, %.1f m east-west\n",
                "spacing:", (window.north - window.south) * MetresPerDegree / n,
                (window.east - window.west) * MetresPerDegreeLon(middle) / n);
    std::printf("%-10s%.1f m to %.1f m\n", "heights:", counts.lowest, counts.highest);
    std::printf("%-10s%ld cells\n", "no data:", counts.noData);
    std::printf("%-10s%ld cells\n", "clamped:", counts.clamped);
    std::printf("%-10s%s\n", "written:", settings.output.c_str());
}

bool ToStandardOutput(const ImportSettings& settings) {
    return settings.output == StandardOutputName;
}

void Note(const std::string& text) {
    PortNote("%s", text.c_str());
}

// When the window holds fewer source cells than the map has along a side.
void NoteUpsampling(const GeoWindow& window, const DataExtent& extent, int cells) {
    const double acrossEW = (window.east - window.west) / extent.cellLon;
    const double acrossNS = (window.north - window.south) / extent.cellLat;
    const bool fewerEW = acrossEW < cells, fewerNS = acrossNS < cells;
    if (!fewerEW && !fewerNS) {
        return;
    }
    char fewer[64];
    if (fewerEW && fewerNS) {
        std::snprintf(fewer, sizeof fewer, "%d x %d", cells, cells);
    } else {
        std::snprintf(fewer, sizeof fewer, "%d %s", cells,
                      fewerEW ? "from west to east" : "from north to south");
    }
    PortNote("note: the window holds about %.0f x %.0f source cells, fewer than %s: they are "
             "upsampled",
             acrossEW, acrossNS, fewer);
}

// Everything after the temporary output exists. False after a message.
bool Import(const ImportSettings& settings, GdalSources*& sources) {
    std::vector<std::string> names;
    std::string error;
    sources = OpenSources(settings.inputs, names, error);
    DataExtent extent;
    GeoWindow window;
    if (sources == nullptr || !SourcesExtent(sources, extent, error) ||
        !ChooseWindow(settings.window, extent, settings.cells, window, error)) {
        PortNote("%s", error.c_str());
        return false;
    }
    NoteUpsampling(window, extent, settings.cells);
    const bool progress = !settings.quiet && isatty(STDERR_FILENO) == 1;
    std::vector<double> heights;
    std::string text;
    MeshMapCounts counts;
    if (!WarpSources(sources, window, settings.cells, settings.resampling, progress, heights,
                     error) ||
        !MeshMapOfHeights(window, settings.cells, heights, text, counts, error)) {
        PortNote("%s", error.c_str());
        return false;
    }
    if (counts.clamped > 0) {
        PortNote(
            "warning: %ld cells lie outside the heights a mesh map holds (-99.9 m to 9999.9 m) "
            "and were clamped to them",
            counts.clamped);
    }
    if (ToStandardOutput(settings)) {
        if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) {
            PortNote("cannot write the mesh map file to standard output: %s", std::strerror(errno));
            return false;
        }
        return true;
    }
    if (!OutputWholeFile(settings.output, text, error)) {
        PortNote("cannot write %s: %s", settings.output.c_str(), error.c_str());
        return false;
    }
    if (!settings.quiet) {
        PrintSummary(settings, names, window, counts);
    }
    return true;
}

} // namespace

int RunImport(const ImportSettings& settings) {
    bool isInput = !ToStandardOutput(settings) && OutputIsInput(settings.output, settings.inputs);
    for (const std::string& input : settings.inputs) {
        isInput = isInput || (!ToStandardOutput(settings) && input == settings.output);
    }
    if (isInput) {
        PortNote("%s is also an input: did you forget the output name?", settings.output.c_str());
        return UsageStatus;
    }
    // An output that cannot be written is told before the work; the file is
    // begun only once its text is made, so that a failed import changes
    // nothing under its name.
    const std::string problem = ToStandardOutput(settings) ? "" : OutputProblem(settings.output);
    if (!problem.empty()) {
        PortNote("cannot write %s: %s", settings.output.c_str(), problem.c_str());
        return 1;
    }
    CatchEndSignals(FirstEndSignal::EndsAtOnce);
    StartGdal(Note);
    GdalSources* sources = nullptr;
    const bool ok = Import(settings, sources);
    CloseSources(sources);
    StopGdal();
    return ok ? 0 : 1;
}

int EndOutOfMemory() {
    RemoveUnfinishedOutputs();
    PortNote("out of memory: the inputs need more than this machine gives demconv");
    return 1;
}
