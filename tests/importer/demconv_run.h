// Running demconv on elevation models written by the tests with GDAL, and
// reading back the mesh map files it writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dem_xml_text.h"
#include "tests/support/test_maps.h"

// A fresh, empty folder for this test (named after it and the given name).
std::string FreshFolder(const std::string& name);

// The names of the files in a folder, sorted.
std::vector<std::string> FolderContents(const std::string& folder);

// Runs demconv (or terrview) in folder with the given argument text.
CommandResult Demconv(const std::string& folder, const std::string& arguments);
CommandResult Terrview(const std::string& folder, const std::string& arguments);

// Starts a program with its output thrown away (and TMPDIR set, unless "").
int StartQuietly(const std::vector<std::string>& arguments, const std::string& temporaryFolder);

// Once the child has opened the FIFO to read its input (and waits for it),
// sends the signal to the child and waits for it; returns its wait status.
int SignalOnceFifoIsOpened(int child, const std::string& fifo, int signal);

// A GeoTIFF of columns x rows, Int16 or Float64, in the coordinate system given
// as "EPSG:n", with the GDAL geotransform; height(row, column) in metres, and
// noData as the band's no-data value when given.
struct RasterFixture {
    int columns = 0, rows = 0;
    double transform[6] = {0, 1, 0, 0, 0, -1};
    std::string crs = "EPSG:4326";
    bool float64 = false;
    bool hasNoData = false;
    double noData = 0.0;
    int bands = 1;    // bands after the first hold 9999 m
    std::string type; // a GDAL data type name ("Byte", "Float32", ...) in place of the above
    std::string unit; // the band's unit type, when given
    double scale = 1.0, offset = 0.0;
    std::function<double(int row, int column)> height;
};
void WriteGeoTiff(const std::string& path, const RasterFixture& fixture);

// A raster GDAL reads, as doubles row by row (NaN for the band's no-data
// value), with its size.
std::vector<double> ReadRaster(const std::string& path, int& columns, int& rows);

// The Jacksboro sample DEM (403 x 344 points of 3", row 0 the north edge),
// read from the raw grid inside data/jacksboro.pmb, and its edges.
std::vector<int16_t> JacksboroHeights();
inline constexpr int JacksboroColumns = 403;
inline constexpr int JacksboroRows = 344;
inline constexpr double JacksboroWest = -84.41375;
inline constexpr double JacksboroSouth = 36.44625;
inline constexpr double JacksboroCell = 1.0 / 1200.0; // 3 arc-seconds
void WriteJacksboroGeoTiff(const std::string& path);

// A mesh map file as the viewer's loader reads it.
inline constexpr int NoDataTenths = -9999;
struct MeshMap {
    std::string header;
    int size = 0;                                   // the count fields (both)
    int64_t lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0; // corners in seconds
    std::vector<std::string> labels;                // the record labels
    std::vector<std::string> fieldText;             // every height field, row by row
    std::vector<int> tenths; // every height, row by row; NoDataTenths for "-9999"
    bool crlf = true;        // every line ended with CR LF
    int At(int row, int column) const { return tenths[static_cast<size_t>(row) * size + column]; }
};
MeshMap ReadMeshMap(const std::string& path);

// The loader's two spacing figures for the header's corners, as its line
// "N m * M mesh" prints them.
std::string SpacingLine(const MeshMap& map);

// A ZIP archive written through GDAL's virtual file system.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members);
