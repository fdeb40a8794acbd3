#include "importer/import.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <gdal.h>

#include "importer/mesh_map_writer.h"
#include "importer/messages.h"
#include "importer/output_file.h"
#include "importer/sources.h"
#include "importer/warp.h"
#include "importer/window.h"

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
    const double east = lon > 180.0 ? lon - 360.0 : lon;
    return AngleText(lat, 'N', 'S') + " " + AngleText(east, 'E', 'W');
}

void PrintSummary(const ImportSettings& settings, const SourceSet& sources, const GeoWindow& window,
                  const MeshMapCounts& counts) {
    const int n = settings.cells;
    const double middle = (window.south + window.north) / 2.0;
    for (size_t i = 0; i < sources.names.size(); ++i) {
        std::printf("%-10s%s\n", i == 0 ? "source:" : "", sources.names[i].c_str());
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

// Everything after the temporary output exists. False after a message.
bool Import(const ImportSettings& settings, SourceSet& sources, OGRSpatialReferenceH& geographic) {
    if (!OpenSources(settings.inputs, sources)) {
        return false;
    }
    GDALDatasetH mosaic = MosaicOf(sources, settings.resampling);
    if (mosaic == nullptr) {
        return false;
    }
    geographic = GeographicCrsOf(mosaic);
    DataExtent extent;
    GeoWindow window;
    if (geographic == nullptr || !ExtentIn(mosaic, geographic, extent) ||
        !ChooseWindow(settings, extent, window)) {
        return false;
    }
    const double acrossEW = (window.east - window.west) / extent.cellLon;
    const double acrossNS = (window.north - window.south) / extent.cellLat;
    if (acrossEW < settings.cells || acrossNS < settings.cells) {
        Say("note: the window holds about %.0f x %.0f source cells, fewer than %d x %d: they are "
            "upsampled",
            acrossEW, acrossNS, settings.cells, settings.cells);
    }
    const bool progress = !settings.quiet && isatty(STDERR_FILENO) == 1;
    std::vector<double> heights;
    if (!WarpWindow(mosaic, geographic, window, settings.cells, settings.resampling, progress,
                    heights)) {
        return false;
    }
    MeshMapCounts counts;
    const std::string text = MeshMapText(window, settings.cells, heights, counts);
    if (counts.noData == static_cast<long>(heights.size())) {
        Say("the window holds no data");
        return false;
    }
    if (counts.clamped > 0) {
        Say("warning: %ld cells lie outside the heights a mesh map holds (-99.9 m to 9999.9 m) "
            "and were clamped to them",
            counts.clamped);
    }
    std::string error;
    if (!CommitTemporaryOutput(text, error)) {
        Say("cannot write %s: %s", settings.output.c_str(), error.c_str());
        return false;
    }
    if (!settings.quiet) {
        PrintSummary(settings, sources, window, counts);
    }
    return true;
}

} // namespace

int RunImport(const ImportSettings& settings) {
    for (const std::string& input : settings.inputs) {
        if (SameFileOnDisk(input, settings.output)) {
            Say("%s is also an input: give another output file", settings.output.c_str());
            return 1;
        }
    }
    RemoveTemporaryOnSignals();
    std::string error;
    if (!CreateTemporaryOutput(settings.output, error)) {
        Say("cannot write %s: %s", settings.output.c_str(), error.c_str());
        return 1;
    }
    GDALAllRegister();
    CatchGdalErrors();
    SourceSet sources;
    OGRSpatialReferenceH geographic = nullptr;
    const bool ok = Import(settings, sources, geographic);
    if (!ok) {
        DiscardTemporaryOutput();
    }
    if (geographic != nullptr) {
        OSRDestroySpatialReference(geographic);
    }
    CloseSources(sources);
    return ok ? 0 : 1;
}
