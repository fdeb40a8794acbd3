/*
 * Turns a square grid of heights and its window into the text of a mesh map file, in memory.
 * MeshMapText starts with the line from MeshMapHeader, then appends one fixed-width record per
 * row, passing heights through TenthsOfMetre and the clamp while it fills the counts. The header's
 * corners go from degrees to whole seconds and through CornerText to digit fields. Heights have no
 * separators, so the field widths alone carry the layout.
 */
#include "importer/mesh_map_writer.h"

#include <cmath>
#include <cstdio>

int64_t TenthsOfMetre(double metres) {
    // If 123.45 * 10 comes out a hair under 1234.5, the nudge lifts it over the half and the
    // result is 1235; copysign pushes negative values away from zero likewise.
    const double tenths = metres * 10.0;
    return static_cast<int64_t>(std::round(tenths + std::copysign(1e-6, tenths)));
}

// Floor division, so that the remainder is 0..divisor-1 for negative values too.
static int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

static std::string AngleFields(int64_t seconds) {
    // For -1800 seconds the degrees are -1 and the rest is 1800, so the field reads -013000:
    // minutes and seconds stay positive.
    const int64_t degrees = FloorDiv(seconds, 3600);
    const int64_t rest = seconds - degrees * 3600;
    char text[32];
    std::snprintf(text, sizeof text, "%03d%02d%02d", static_cast<int>(degrees),
                  static_cast<int>(rest / 60), static_cast<int>(rest % 60));
    return text;
}

std::string CornerText(int64_t latSeconds, int64_t lonSeconds) {
    return AngleFields(latSeconds) + AngleFields(lonSeconds);
}

static int64_t WholeSeconds(double degrees) {
    return static_cast<int64_t>(std::llround(degrees * 3600.0));
}

std::string MeshMapHeader(const GeoWindow& window, int cells) {
    // Longitudes as degrees east from 0 to under 360 for corner 1; corner 2 lies
    // the window's width further east (up to 539 degrees), so the difference holds.
    const double west = window.west < 0.0 ? window.west + 360.0 : window.west;
    const int64_t lon1 = WholeSeconds(west);
    // A window from -10 to 20 degrees gets longitudes 350 and 380, not 350 and 20.
    const int64_t lon2 = WholeSeconds(west + (window.east - window.west));
    char counts[16];
    std::snprintf(counts, sizeof counts, "%03d%03d", cells, cells);
    char records[8];
    std::snprintf(records, sizeof records, "%04d", cells);
    std::string text = "00000025000" + std::string(8, ' ') + "1993" + counts;
    text += CornerText(WholeSeconds(window.south), lon1);
    text += CornerText(WholeSeconds(window.north), lon2);
    const std::string gap(20, ' ');
    text += "1" + gap + "1" + gap + "0" + gap + "0" + gap + records + std::string(80, ' ');
    text += std::string(static_cast<size_t>(cells), '1'); // every row present
    text.resize(1009, ' ');
    return text;
}

std::string MeshMapText(const GeoWindow& window, int cells, const std::vector<double>& heights,
                        MeshMapCounts& counts) {
    counts = MeshMapCounts{};
    bool anyData = false;
    std::string text = MeshMapHeader(window, cells);
    text.reserve(text.size() + static_cast<size_t>(cells) * (11 + 5 * cells) + 2);
    char field[32];
    for (int r = 0; r < cells; ++r) {
        std::snprintf(field, sizeof field, "\r\n000100%03d", r + 1);
        text += field;
        for (int c = 0; c < cells; ++c) {
            const double h = heights[static_cast<size_t>(r) * cells + c];
            if (std::isnan(h)) {
                text += "-9999";
                ++counts.noData;
                continue;
            }
            // Taken before the clamp; the first height with data replaces the initial zeros, which
            // would otherwise count as heights.
            counts.lowest = anyData ? std::fmin(counts.lowest, h) : h;
            counts.highest = anyData ? std::fmax(counts.highest, h) : h;
            anyData = true;
            int64_t tenths = TenthsOfMetre(h);
            if (tenths < LowestTenths || tenths > HighestTenths) {
                // The limits keep the field at five characters: -999 prints as -0999, and no real
                // height can read as the no-data mark -9999.
                tenths = tenths < LowestTenths ? LowestTenths : HighestTenths;
                ++counts.clamped;
            }
            std::snprintf(field, sizeof field, "%05d", static_cast<int>(tenths));
            text += field;
        }
    }
    text += "\r\n";
    return text;
}
