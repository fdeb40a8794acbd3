// The mesh map file demconv writes: the layout gridconv writes (the same
// header fields, record labels, five-character height fields and CR LF line
// ends) with N x N heights and the window's real corners in the header.
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"

struct MeshMapCounts {
    long noData = 0;  // cells written as -9999
    long clamped = 0; // heights outside -99.9 .. 9999.9 m, written as the nearer limit
    double lowest = 0.0, highest = 0.0; // metres, over the cells with data (before clamping)
};

// The header line (1009 characters, no line end) for a window of cells x cells.
std::string MeshMapHeaderOf(const GeoWindow& window, int cells);

// The whole file: header, then one record per row from the north, each with
// its line end first, fields from the west; then a final line end. heights
// holds cells x cells metres, row 0 the northern one; NaN is no data.
std::string MeshMapText(const GeoWindow& window, int cells, const std::vector<double>& heights,
                        MeshMapCounts& counts);

// MeshMapText, refused when no cell has data (the window holds no data):
// false with the reason in error.
bool MeshMapOfHeights(const GeoWindow& window, int cells, const std::vector<double>& heights,
                      std::string& text, MeshMapCounts& counts, std::string& error);
