// The mesh map's grid over the window: cells x cells cells, row 0 the
// northern one, each row from west to east; and the window's corners as the
// header holds them.
#pragma once

#include "common/mesh_map_format.h"
#include "importer/core/geo_window.h"

// The affine transform of the grid in GDAL's order: west edge, cell width,
// 0, north edge, 0, minus the cell height (degrees).
void GridTransform(const GeoWindow& window, int cells, double transform[6]);

// Corner 1 the south-west corner, corner 2 the north-east one (the outer edges
// of the cells), in whole seconds. Longitudes are degrees east: 0 to under 360
// for corner 1 (360 is added to a west longitude), and corner 2 lies the
// window's width further east (up to 540 degrees), so the difference stays
// right across Greenwich and the date line.
void HeaderCorners(const GeoWindow& window, MeshCorner& corner1, MeshCorner& corner2);
