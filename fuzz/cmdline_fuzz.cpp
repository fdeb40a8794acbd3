// Fuzz target: the three programs' command lines, and demconv's window
// choice and mesh map writer on what its command line asks for. The input:
//   byte 0        the program: 0 terrview's options, 1 gridconv's switches,
//                 2 demconv (others: demconv too)
//   then          the arguments, separated by NUL bytes, up to a 0xFF byte
//   then (demconv) 8 bytes of the data's extent (centre latitude and
//                 longitude, half height and half width, each 16-bit), and
//                 the heights: doubles (infinities, NaN and huge values too),
//                 repeated over the grid
// What must hold for demconv: a status of -1, 0 or 2, and then an input and
// an output that ends in .sem, .mem or .tem or is "-"; a window chosen lies
// off the poles, has its west below its east and its corners keep the mesh's
// proportions; the file has the layout for its cells, every field is "-9999"
// or a height of -999..99999 tenths, and the counts of no-data and clamped
// cells are those of the heights.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/command_line.h"
#include "importer/command_line.h"
#include "importer/core/cell_grid.h"
#include "importer/core/mesh_map_writer.h"
#include "viewer/run/options.h"

namespace {

// The words of the command line, with the program's name in front.
std::vector<std::string> Words(const uint8_t*& at, const uint8_t* end) {
    std::vector<std::string> words = {"program"};
    std::string word;
    while (at < end && *at != 0xFF) {
        if (*at == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(*at);
        }
        ++at;
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    at += at < end ? 1 : 0;
    return words;
}

int16_t Int16At(const uint8_t* at) {
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

void CheckWindow(const ImportSettings& settings, const uint8_t* at, const uint8_t* end) {
    if (end - at < 8) {
        return;
    }
    DataExtent extent;
    const double lat = Int16At(at) / 400.0; // within about 82 degrees of the equator
    const double lon = Int16At(at + 2) / 180.0;
    const double halfLat = (static_cast<uint16_t>(Int16At(at + 4)) % 4000 + 1) / 1000.0;
    const double halfLon = (static_cast<uint16_t>(Int16At(at + 6)) % 8000 + 1) / 1000.0;
    extent.box = GeoWindow{lat - halfLat, lon - halfLon, lat + halfLat, lon + halfLon};
    extent.cellLon = extent.cellLat = 1.0 / 3600.0;
    at += 8;
    GeoWindow window;
    std::string error;
    if (!ChooseWindow(settings.window, extent, settings.cells, window, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::abort();
        }
        return;
    }
    if (!(window.south < window.north) || !(window.west < window.east) || window.south < -90.0 ||
        window.north > 90.0 || window.east - window.west > 360.0) {
        std::abort();
    }
    MeshCorner corner1, corner2;
    HeaderCorners(window, corner1, corner2);
    if (!MeshSpacingsOf(corner1, corner2, settings.cells).proportionKept) {
        std::abort();
    }
    const int n = settings.cells;
    std::vector<double> heights(static_cast<size_t>(n) * n, NAN);
    const size_t values = static_cast<size_t>(end - at) / 8;
    // The clamped cells: surely those a tenth beyond the field limits, at
    // most those beyond the limits themselves.
    long noData = 0, surelyClamped = 0, perhapsClamped = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        if (values > 0) {
            std::memcpy(&heights[i], at + 8 * (i % values), 8);
        }
        const double tenths = heights[i] * 10.0;
        noData += std::isnan(tenths);
        surelyClamped += tenths < LowestFieldTenths - 1 || tenths > HighestFieldTenths + 1;
        perhapsClamped += tenths < LowestFieldTenths || tenths > HighestFieldTenths;
    }
    MeshMapCounts counts;
    const std::string text = MeshMapText(window, n, heights, counts);
    const size_t line = 2 + FirstFieldColumn + FieldWidth * static_cast<size_t>(n);
    if (text.size() != MeshHeaderLength + n * line + 2 || counts.noData != noData ||
        counts.clamped < surelyClamped || counts.clamped > perhapsClamped) {
        std::abort();
    }
    for (int r = 0; r < n; ++r) {
        const char* record = text.data() + MeshHeaderLength + r * line;
        if (record[0] != '\r' || record[1] != '\n') {
            std::abort();
        }
        for (int c = 0; c < n; ++c) {
            const std::string field(record + 2 + FirstFieldColumn + FieldWidth * c, FieldWidth);
            char* stop = nullptr;
            const long v = std::strtol(field.c_str(), &stop, 10);
            if (*stop != '\0' ||
                (v != NoDataField && (v < LowestFieldTenths || v > HighestFieldTenths))) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return -1;
    }
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    std::vector<std::string> words = Words(at, end);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    switch (data[0]) {
    case 0: {
        Options = {};
        const int status = TakePortOptions(argc, argv.data());
        if (status < -1 || argc < 1 || argc > static_cast<int>(words.size())) {
            std::abort();
        }
        Options = {};
        break;
    }
    case 1: {
        Switches = {};
        const int files = ScanSwitches(argc, argv.data());
        if (files < 0 || files >= argc) {
            std::abort();
        }
        break;
    }
    default: {
        ImportSettings settings;
        const int status = ReadImportCommandLine(argc, argv.data(), settings);
        if (status != -1 && status != 0 && status != UsageStatus) {
            std::abort();
        }
        if (status == -1) {
            const bool named =
                settings.output == StandardOutputName || IsMeshMapName(settings.output);
            if (settings.cells < MinCells || settings.cells > MaxCells || settings.inputs.empty() ||
                !named) {
                std::abort();
            }
            CheckWindow(settings, at, end);
        }
        break;
    }
    }
    return 0;
}
