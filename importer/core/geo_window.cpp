/*
 * Joins the extents of several inputs into one and places the window to be mapped in it.
 * UnionOfExtents yields a single DataExtent, and ChooseWindow sets a window against such an
 * extent, from bounds or from a centre and a side. Both shift longitudes by whole turns onto a
 * common stretch of the circle first, so that plain comparisons of west and east hold afterwards.
 * ChooseWindow ends each refusal through Fail, with the reason in error.
 */
#include "importer/core/geo_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "importer/core/cell_grid.h"
#include "third_party/libc_sin_cos/sin_cos.h"

static constexpr double Pi = 3.14159265358979323846;

double MetresPerDegreeLon(double latitude) {
    // The C library's cosine on every machine and in the page.
    return MetresPerDegree * Cosine(latitude * Pi / 180.0);
}

namespace {

// A longitude moved by whole turns into -180..180.
double Normalised(double lon) {
    // fmod keeps the sign of its first argument, so a remainder below zero needs one more turn:
    // -190 gives -10, then 350, and comes out as 170. 180 itself comes out as -180.
    double turned = std::fmod(lon + 180.0, 360.0);
    if (turned < 0.0) {
        turned += 360.0;
    }
    return turned - 180.0;
}

// A longitude moved by whole turns as near as it gets to `near`.
double NearestTurn(double lon, double near) {
    // With lon -179.9 and near 180.5 the quotient is about 1.001, which rounds to one turn and
    // gives 180.1.
    return lon + 360.0 * std::round((near - lon) / 360.0);
}

std::string BoxText(const GeoWindow& box) {
    char text[160];
    std::snprintf(text, sizeof text, "W %.6f, S %.6f, E %.6f, N %.6f", box.west, box.south,
                  box.east, box.north);
    return text;
}

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// Whether the window overlaps the data (both in the same turn of the circle).
bool Overlaps(const GeoWindow& window, const GeoWindow& data) {
    // The comparisons are strict: boxes that merely share an edge do not overlap.
    return window.west < data.east && window.east > data.west && window.south < data.north &&
           window.north > data.south;
}

} // namespace

DataExtent UnionOfExtents(const std::vector<DataExtent>& extents) {
    DataExtent all;
    if (extents.empty()) {
        return all;
    }
    struct Span {
        double west, east;
    };
    std::vector<Span> spans;
    // Start from the first extent, not from the zeros of a default DataExtent: min would keep
    // south at 0 for data at 35 north, and the cell sizes at 0.
    all.box = extents[0].box;
    all.cellLon = extents[0].cellLon;
    all.cellLat = extents[0].cellLat;
    for (const DataExtent& extent : extents) {
        // The width is taken before west is moved, so a box from 190 to 200 becomes -170 to -160
        // and keeps its 10 degrees.
        const double width = std::min(extent.box.east - extent.box.west, 360.0);
        const double west = Normalised(extent.box.west);
        spans.push_back({west, west + width});
        all.box.south = std::min(all.box.south, extent.box.south);
        all.box.north = std::max(all.box.north, extent.box.north);
        all.cellLon = std::min(all.cellLon, extent.cellLon);
        all.cellLat = std::min(all.cellLat, extent.cellLat);
    }
    // Merge the spans along the line, then join the last to the first where
    // it runs round past it.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.west < b.west; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        // Tiles that share an edge make one piece, hence <=.
        if (!merged.empty() && span.west <= merged.back().east) {
            merged.back().east = std::max(merged.back().east, span.east);
        } else {
            merged.push_back(span);
        }
    }
    // The last piece is folded into the first, one turn lower: with -180..-179 and 179..180 the
    // first becomes -181..-179. As its west edge has moved, the new last piece must be tested
    // again.
    while (merged.size() > 1 && merged.back().east >= merged.front().west + 360.0) {
        merged.front().west = merged.back().west - 360.0;
        merged.front().east = std::max(merged.front().east, merged.back().east - 360.0);
        merged.pop_back();
    }
    // The box leaves out the widest gap between the pieces.
    size_t after = merged.size() - 1; // the piece the widest gap follows
    // Begin with the gap from the last piece through 180 to the first; the loop sees only the gaps
    // between neighbours on the line.
    double widest = merged.front().west + 360.0 - merged.back().east;
    for (size_t i = 0; i + 1 < merged.size(); ++i) {
        const double gap = merged[i + 1].west - merged[i].east;
        if (gap > widest) {
            widest = gap;
            after = i;
        }
    }
    if (merged.size() == 1 && merged[0].east - merged[0].west >= 360.0) {
        all.box.west = merged[0].west;
        all.box.east = merged[0].west + 360.0;
        return all;
    }
    // The box starts at the piece east of the gap. For -100..-90 and 100..110 the widest gap is
    // 190, after the first piece, so the box runs from 100 to 270.
    const size_t first = (after + 1) % merged.size();
    all.box.west = Normalised(merged[first].west);
    all.box.east = all.box.west + (360.0 - std::max(widest, 0.0));
    return all;
}

bool ChooseWindow(const WindowRequest& request, const DataExtent& extent, int cells,
                  GeoWindow& window, std::string& error) {
    const GeoWindow& data = extent.box;
    const double dataMiddleLon = (data.west + data.east) / 2.0;
    if (request.haveBounds) {
        // Only west is moved; east follows from the requested width, since edges moved separately
        // could land in different turns.
        const double west = NearestTurn(request.west, dataMiddleLon);
        window =
            GeoWindow{request.south, west, request.north, west + (request.east - request.west)};
        const double middle = (window.south + window.north) / 2.0;
        const double ratio = (window.east - window.west) * MetresPerDegreeLon(middle) /
                             ((window.north - window.south) * MetresPerDegree);
        if (ratio < 0.5 || ratio > 2.0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "--bounds: the window is %.2f times as wide (east-west) as it is tall "
                          "on the ground; the viewer needs 0.5 to 2",
                          ratio);
            return Fail(error, text);
        }
    } else {
        const double lat = request.haveCenter ? request.centerLat : (data.south + data.north) / 2.0;
        const double lon =
            request.haveCenter ? NearestTurn(request.centerLon, dataMiddleLon) : dataMiddleLon;
        const bool inside =
            lat > data.south && lat < data.north && lon > data.west && lon < data.east;
        double side = request.sizeKm * 1000.0;
        // Without a size, the side is twice the distance to the nearest edge of the data, which is
        // positive only for a centre inside it. A given size allows a centre outside, as long as
        // the window overlaps the data.
        if (!request.haveSize) {
            if (!inside) {
                char text[256];
                std::snprintf(text, sizeof text, "--center %.6f,%.6f lies outside the data (%s)",
                              lat, Normalised(lon), BoxText(data).c_str());
                return Fail(error, text);
            }
            const double halfNS = std::min(lat - data.south, data.north - lat) * MetresPerDegree;
            const double halfEW =
                std::min(lon - data.west, data.east - lon) * MetresPerDegreeLon(lat);
            side = 2.0 * std::min(halfNS, halfEW);
        }
        const double halfLat = side / 2.0 / MetresPerDegree;
        if (lat - halfLat < -90.0 || lat + halfLat > 90.0) {
            return Fail(error, "the window reaches beyond a pole");
        }
        // A degree of longitude shrinks towards the poles: at 60 degrees a 100 km side reaches
        // 0.45 degrees of latitude either way, but 0.9 of longitude.
        const double halfLon = side / 2.0 / MetresPerDegreeLon(lat);
        if (!(halfLon <= 90.0)) {
            return Fail(error, "the window is too wide for its latitude");
        }
        window = GeoWindow{lat - halfLat, lon - halfLon, lat + halfLat, lon + halfLon};
    }
    // window is already filled in here, so a caller must go by the return value and not by its
    // contents.
    if (!Overlaps(window, data)) {
        return Fail(error, "the window (" + BoxText(window) + ") lies outside the data (" +
                               BoxText(data) + ")");
    }
    // The header holds the corners in whole seconds; the viewer measures the
    // mesh from them and makes it square when they say it is stretched more
    // than twice (or flat, for equal latitudes).
    MeshCorner corner1, corner2;
    HeaderCorners(window, corner1, corner2);
    if (!MeshSpacingsOf(corner1, corner2, cells).proportionKept) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the window (%.0f m x %.0f m) is too small for the corners of a mesh map, "
                      "which hold whole seconds of arc (about 31 m): give a larger window",
                      (window.north - window.south) * MetresPerDegree,
                      (window.east - window.west) *
                          MetresPerDegreeLon((window.south + window.north) / 2.0));
        return Fail(error, text);
    }
    return true;
}
