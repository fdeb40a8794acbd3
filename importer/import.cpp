/*
 * Runs one conversion, from the settings to written mesh map text. RunImport first refuses an
 * output that is also an input or cannot be written, then starts GDAL and calls Import, which
 * opens the sources, finds their extent, chooses the window, warps to a grid of heights, makes the
 * text and writes it. The GDAL and text steps leave their reason in one error string, which Import
 * prints before it returns false. RunImport closes the sources and stops GDAL after success and
 * failure alike.
 */
#include "importer/import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/end_signals.h"
#include "common/output_file.h"
#include "common/port_note.h"
#include "importer/core/import_report.h"
#include "importer/core/mesh_map_writer.h"
#include "importer/gdal/gdal_import.h"

namespace {

bool ToStandardOutput(const ImportSettings& settings) {
    return settings.output == StandardOutputName;
}

void Note(const std::string& text) {
    if (!text.empty()) {
        PortNote("%s", text.c_str());
    }
}

// Everything after the temporary output exists. False after a message.
bool Import(const ImportSettings& settings, GdalSources*& sources) {
    std::vector<std::string> names;
    std::string error;
    // Assigned straight to the caller's pointer, so that RunImport can close the sources whichever
    // return is taken below.
    sources = OpenSources(settings.inputs, names, error);
    DataExtent extent;
    GeoWindow window;
    if (sources == nullptr || !SourcesExtent(sources, extent, error) ||
        !ChooseWindow(settings.window, extent, settings.cells, window, error)) {
        PortNote("%s", error.c_str());
        return false;
    }
    Note(UpsamplingNote(window, extent, settings.cells));
    // Progress needs a terminal on standard error, which keeps it out of redirected logs.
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
    Note(ClampingWarning(counts.clamped));
    // With the map itself on standard output, this branch returns before the summary, whose printf
    // lines would otherwise mix with the map.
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
        for (const std::string& line :
             SummaryLines(names, window, settings.cells, counts, settings.output)) {
            std::printf("%s\n", line.c_str());
        }
    }
    return true;
}

} // namespace

int RunImport(const ImportSettings& settings) {
    // Standard output is exempt from both tests; the loop below adds a plain comparison of the
    // names as given.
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
    // The sources are closed while GDAL is still running, so this stays ahead of StopGdal.
    CloseSources(sources);
    StopGdal();
    return ok ? 0 : 1;
}

int EndOutOfMemory() {
    RemoveUnfinishedOutputs();
    PortNote("out of memory: the inputs need more than this machine gives demconv");
    return 1;
}
