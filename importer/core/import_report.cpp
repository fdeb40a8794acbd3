/*
 * Builds the texts that describe an import and returns them as strings, printing nothing itself.
 * UpsamplingNote and ClampingWarning return an empty string when there is nothing to tell, which a
 * caller can test for. SummaryLines puts its lines together from the helpers Line, Printed and
 * CornerText.
 */
#include "importer/core/import_report.h"

#include <cmath>
#include <cstdio>

std::string UpsamplingNote(const GeoWindow& window, const DataExtent& extent, int cells) {
    // A window 0.1 degrees wide over source cells of 0.0002 degrees holds about 500 of them, so a
    // map of 1000 cells a side gets the note.
    const double acrossEW = (window.east - window.west) / extent.cellLon;
    const double acrossNS = (window.north - window.south) / extent.cellLat;
    const bool fewerEW = acrossEW < cells, fewerNS = acrossNS < cells;
    if (!fewerEW && !fewerNS) {
        return "";
    }
    char fewer[64];
    if (fewerEW && fewerNS) {
        std::snprintf(fewer, sizeof fewer, "%d x %d", cells, cells);
    } else {
        std::snprintf(fewer, sizeof fewer, "%d %s", cells,
                      fewerEW ? "from west to east" : "from north to south");
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "note: the window holds about %.0f x %.0f source cells, fewer than %s: they "
                  "are upsampled",
                  acrossEW, acrossNS, fewer);
    return text;
}

std::string ClampingWarning(long clamped) {
    if (clamped <= 0) {
        return "";
    }
    return "warning: " + std::to_string(clamped) +
           " cells lie outside the heights a mesh map holds (-99.9 m to 9999.9 m) and were "
           "clamped to them";
}

namespace {

// An angle in degrees as 36°26'58.0" N, to a tenth of a second.
std::string AngleText(double degrees, char positive, char negative) {
    // Rounding to whole tenths of a second comes before the split, so that a carry reaches the
    // minutes and no 60.0 seconds are printed. 36.4494444 degrees give 1312180 tenths: 36 degrees,
    // 2186 % 60 = 26 minutes and 58.0 seconds.
    const long long tenths = std::llround(std::fabs(degrees) * 36000.0);
    char text[64];
    std::snprintf(text, sizeof text, "%lld°%02lld'%02lld.%lld\" %c", tenths / 36000,
                  tenths / 600 % 60, tenths / 10 % 60, tenths % 10,
                  degrees < 0.0 ? negative : positive);
    return text;
}

// A labelled line: the label in 10 columns, then the text.
std::string Line(const char* label, const std::string& text) {
    char start[16];
    // An empty label leaves ten spaces, which sets further sources under the first.
    std::snprintf(start, sizeof start, "%-10s", label);
    return start + text;
}

// The format must take exactly two doubles; text beyond 127 characters is cut off.
std::string Printed(const char* format, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::string CornerText(double lat, double lon) {
    // A window's east may pass 180: 181 becomes -179 and prints as 179 degrees W. fmod keeps the
    // sign, so both ends need a test.
    double east = std::fmod(lon, 360.0);
    east = east > 180.0 ? east - 360.0 : east < -180.0 ? east + 360.0 : east;
    return AngleText(lat, 'N', 'S') + " " + AngleText(east, 'E', 'W');
}

std::vector<std::string> SummaryLines(const std::vector<std::string>& sources,
                                      const GeoWindow& window, int cells,
                                      const MeshMapCounts& counts, const std::string& written) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < sources.size(); ++i) {
        lines.push_back(Line(i == 0 ? "source:" : "", sources[i]));
    }
    lines.push_back(Line("window:", CornerText(window.south, window.west) + " (south-west) to " +
                                        CornerText(window.north, window.east) + " (north-east)"));
    const std::string n = std::to_string(cells);
    lines.push_back(Line("cells:", n + " x " + n));
    // The east-west metres of a cell change with latitude, so the middle of the window stands for
    // all rows, as it does for the ratio in ChooseWindow.
    const double middle = (window.south + window.north) / 2.0;
    lines.push_back(Line(
        "spacing:", Printed("%.1f m north-south, %.1f m east-west",
                            (window.north - window.south) * MetresPerDegree / cells,
                            (window.east - window.west) * MetresPerDegreeLon(middle) / cells)));
    lines.push_back(Line("heights:", Printed("%.1f m to %.1f m", counts.lowest, counts.highest)));
    lines.push_back(Line("no data:", std::to_string(counts.noData) + " cells"));
    lines.push_back(Line("clamped:", std::to_string(counts.clamped) + " cells"));
    if (!written.empty()) {
        lines.push_back(Line("written:", written));
    }
    return lines;
}
