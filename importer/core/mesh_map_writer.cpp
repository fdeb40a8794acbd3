/*
 * Turns a square grid of heights in metres into the text of a mesh map and counts what happened to
 * the cells on the way. MeshMapOfHeights is the checked way in: it calls MeshMapText, then uses
 * its counts to refuse a grid without data.
 */
#include "importer/core/mesh_map_writer.h"

#include <cmath>
#include <cstdio>

#include "importer/core/cell_grid.h"
#include "importer/core/heights.h"

std::string MeshMapHeaderOf(const GeoWindow& window, int cells) {
    MeshCorner corner1, corner2;
    HeaderCorners(window, corner1, corner2);
    return MeshMapHeader(cells, corner1, corner2);
}

std::string MeshMapText(const GeoWindow& window, int cells, const std::vector<double>& heights,
                        MeshMapCounts& counts) {
    counts = MeshMapCounts{};
    bool anyData = false;
    std::string text = MeshMapHeaderOf(window, cells);
    // Per record: 2 for CR LF, then the label and the fields; the last 2 are the final line end.
    text.reserve(text.size() +
                 static_cast<size_t>(cells) * (2 + FirstFieldColumn + FieldWidth * cells) + 2);
    char field[32];
    for (int r = 0; r < cells; ++r) {
        text += "\r\n" + RecordLabel(r + 1);
        for (int c = 0; c < cells; ++c) {
            const double h = heights[static_cast<size_t>(r) * cells + c];
            if (std::isnan(h)) {
                std::snprintf(field, sizeof field, "%05d", NoDataField);
                text += field;
                ++counts.noData;
                continue;
            }
            // The first height seeds both extremes; starting from 0.0, heights of 500 and 700
            // would report a lowest of 0.
            counts.lowest = anyData ? std::fmin(counts.lowest, h) : h;
            counts.highest = anyData ? std::fmax(counts.highest, h) : h;
            anyData = true;
            bool clamped = false;
            // The width of five includes the sign, so -999 is written as -0999.
            std::snprintf(field, sizeof field, "%05d", static_cast<int>(FieldTenths(h, clamped)));
            counts.clamped += clamped;
            text += field;
        }
    }
    text += "\r\n";
    return text;
}

bool MeshMapOfHeights(const GeoWindow& window, int cells, const std::vector<double>& heights,
                      std::string& text, MeshMapCounts& counts, std::string& error) {
    text = MeshMapText(window, cells, heights, counts);
    // noData counts cells x cells fields, so heights must hold exactly that many for this to
    // match.
    if (counts.noData == static_cast<long>(heights.size())) {
        text.clear();
        error = "the window holds no data";
        return false;
    }
    return true;
}
