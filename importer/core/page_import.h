// The import core's entry for the web page, which reads and warps a DEM with
// its own GDAL (the same warp demconv makes: the window's grid in geographic
// latitude and longitude, average resampling by default, no data where no
// source reaches) and hands the grid's bytes here for the mesh map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "importer/core/geo_window.h"
#include "importer/core/heights.h"
#include "importer/core/mesh_map_writer.h"

struct WarpedGrid {
    const uint8_t* bytes = nullptr; // cells x cells samples, row 0 the northern one
    size_t size = 0;                // bytes
    int sampleBytes = 4;            // 4: Float32, 8: Float64, little-endian
    int cells = 320;                // 80..320
    bool hasNoData = false;         // besides NaN, which is always no data
    double noData = 0.0;
    HeightUnits units; // the band's scale, offset and unit
    GeoWindow window;  // the grid's outer edges, degrees
};

// Whether a grid of cells x cells fits a mesh map (80 to 320 a side); false
// with the reason in error. The page asks before the warp.
bool GridCellsFit(int cells, std::string& error);

// The mesh map file of the grid; false with the reason in error (a malformed
// grid, or one without data).
bool MeshMapOfWarpedGrid(const WarpedGrid& grid, std::string& text, MeshMapCounts& counts,
                         std::string& error);
