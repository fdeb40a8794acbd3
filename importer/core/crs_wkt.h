// The parts of a coordinate system in GDAL's WKT (version 1) that the page's
// GDAL has no functions for (gdal3.js exports no OSRStripVertical,
// OSRCloneGeogCS or OSRGetTargetLinearUnits): the horizontal part of a
// compound system, the geographic system a system is based on, and the unit
// of a compound system's vertical part. demconv asks OGR the same, and its
// tests check that both answer alike.
#pragma once

#include <string>

// Whether the system is a compound one (COMPD_CS).
bool WktIsCompound(const std::string& wkt);

// The horizontal part of a compound system (its PROJCS, GEOGCS or GEOCCS);
// any other system itself. "" when the text is no WKT.
std::string WktHorizontal(const std::string& wkt);

// The geographic system (GEOGCS) of a geographic, projected or compound
// system; "" when it has none.
std::string WktGeographic(const std::string& wkt);

// The metres in the unit of a compound system's vertical part (VERT_CS); 0
// when there is none.
double WktVerticalMetres(const std::string& wkt);
