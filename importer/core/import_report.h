// What an import tells: the note when the window holds fewer source cells
// than the map has, the warning when heights were clamped, and the summary
// of the mesh map written (sources, window corners, cells, spacing, heights,
// no data, clamped cells, the file). demconv prints them; the page shows them.
#pragma once

#include <string>
#include <vector>

#include "importer/core/geo_window.h"
#include "importer/core/mesh_map_writer.h"

// The note for a window that holds fewer source cells (of the extent's finest
// size) than `cells` along a side, or "".
std::string UpsamplingNote(const GeoWindow& window, const DataExtent& extent, int cells);

// The warning for `clamped` cells held at the mesh map's limits, or "".
std::string ClampingWarning(long clamped);

// A corner as 36°26'58.0" N 84°24'49.5" W, to a tenth of a second.
std::string CornerText(double lat, double lon);

// The summary's lines (no line ends): sources has one line each (their
// source lines); the last line names `written`, left out when it is empty.
std::vector<std::string> SummaryLines(const std::vector<std::string>& sources,
                                      const GeoWindow& window, int cells,
                                      const MeshMapCounts& counts, const std::string& written);
