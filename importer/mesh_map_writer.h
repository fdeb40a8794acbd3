// The mesh map file demconv writes: gridconv's SEM layout (the same header
// fields, record labels, five-character height fields and CR LF line ends)
// with N x N heights and the window's real corners in the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window in degrees: south-west and north-east corners of the outer cell edges.
struct GeoWindow {
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
};

// The lowest and highest height field: -99.9 m and 9999.9 m.
inline constexpr int32_t LowestTenths = -999;
inline constexpr int32_t HighestTenths = 99999;

struct MeshMapCounts {
    long noData = 0;  // cells written as -9999
    long clamped = 0; // heights outside -99.9 .. 9999.9 m, written as the nearer limit
    double lowest = 0.0, highest = 0.0; // metres, over the cells with data (before clamping)
};

// Metres to tenths of a metre, rounded half away from zero. A value within
// a millionth of a tenth of a half counts as the half: decimal heights such as
// 123.45 m reach here as the nearest double, a hair off.
int64_t TenthsOfMetre(double metres);

// The 14 characters of a corner: latitude and longitude as degrees (3), minutes
// (2) and seconds (2), rounded to whole seconds, such that degrees x 3600 +
// minutes x 60 + seconds is the signed value; degrees may be negative.
std::string CornerText(int64_t latSeconds, int64_t lonSeconds);

// The header line (1009 characters, no line end) for a window of cells x cells.
std::string MeshMapHeader(const GeoWindow& window, int cells);

// The whole file: header, then one record per row from the north, each with
// its line end first, fields from the west; then a final line end. heights
// holds cells x cells metres, row 0 the northern one; NaN is no data.
std::string MeshMapText(const GeoWindow& window, int cells, const std::vector<double>& heights,
                        MeshMapCounts& counts);
