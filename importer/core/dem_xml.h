// The reader of GSI's FG-GML DEM XML files (the DEM1A, DEM5A/5B/5C and
// DEM10A/10B tiles of the Geospatial Information Authority of Japan): a
// Dataset document holding DEM elements, each a coverage of a grid of points
// over a latitude/longitude envelope, its heights listed as "type,height"
// tuples from the north-west point eastwards, row by row southwards, from the
// grid point startPoint on. The document is read as a stream (expat), and
// only the tuples are kept: a tile's memory is that of the heights its file
// holds, however large a grid it claims (importer/core/dem_tiles.h gives the
// rectangles of the grid they fill).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The height of the points without data.
inline constexpr double DemXmlNoData = -9999.0;

struct DemTile {
    int columns = 0; // points west to east
    int rows = 0;    // points north to south
    // The envelope in degrees; each point stands for the cell of
    // (east - west) / columns by (north - south) / rows around it.
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
    std::string crs; // "EPSG:6668" (JGD 2011), "EPSG:4612" (JGD 2000), ...
    // The heights of the tuples, DemXmlNoData for a point without data, from
    // the point `start` on (counted row by row from the north-west point,
    // row 0 the northern one); the points before and after have no data.
    long start = 0;
    std::vector<double> tuples;
};

// Limits no real file reaches (the largest tiles, DEM1A and DEM10, have
// 1125 x 750 points and some 40 elements): a tile's grid, the elements of one
// document, and the points of all tiles of one run, which the caller keeps
// in a DemXmlBudget.
inline constexpr long MaxDemTilePoints = 4L * 1024 * 1024;
inline constexpr long MaxDemXmlElements = 100000;
inline constexpr long MaxDemPointsInAll = 160L * 1000 * 1000;

struct DemXmlBudget {
    long pointsLeft = MaxDemPointsInAll;
};

// Whether the bytes begin like an XML document: after a byte order mark and
// white space, a '<'.
bool LooksLikeXml(const char* bytes, size_t count);

enum class DemXmlResult {
    Read,     // tiles holds every DEM of the document
    NotDem,   // well-formed XML, but no Dataset of DEM elements
    Corrupt,  // not well-formed, or a DEM that breaks the format; error says where
    TooLarge, // past one of the limits above; error says which
};

// Reads an FG-GML DEM XML document of `size` bytes. The tiles' points are
// taken from the budget.
DemXmlResult ReadDemXml(const char* text, size_t size, std::vector<DemTile>& tiles,
                        std::string& error, DemXmlBudget& budget);

// A DEM XML input (a file, or a member of an archive) shown as `name`: Read
// adds its tiles to `tiles`, NotDem adds none, and Corrupt and TooLarge give
// the input's refusal in error.
DemXmlResult ReadDemXmlInput(const std::string& name, const std::string& text, DemXmlBudget& budget,
                             std::vector<DemTile>& tiles, std::string& error);
