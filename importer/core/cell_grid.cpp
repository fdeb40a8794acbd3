/*
 * Places the mesh map's grid on the earth, as an affine transform in degrees and as header corners
 * in whole seconds.
 */
#include "importer/core/cell_grid.h"

#include <cmath>

void GridTransform(const GeoWindow& window, int cells, double transform[6]) {
    transform[0] = window.west;
    transform[1] = (window.east - window.west) / cells;
    transform[2] = 0.0;
    transform[3] = window.north;
    transform[4] = 0.0;
    transform[5] = -(window.north - window.south) / cells;
}

static int64_t WholeSeconds(double degrees) {
    return static_cast<int64_t>(std::llround(degrees * 3600.0));
}

void HeaderCorners(const GeoWindow& window, MeshCorner& corner1, MeshCorner& corner2) {
    double west = std::fmod(window.west, 360.0);
    // fmod keeps the sign, so 360 is added: a window from -10 to 10 gives 350, and corner 2 then
    // 370, not 10.
    if (west < 0.0) {
        west += 360.0;
    }
    corner1 = MeshCorner{WholeSeconds(window.south), WholeSeconds(west)};
    corner2 =
        MeshCorner{WholeSeconds(window.north), WholeSeconds(west + (window.east - window.west))};
}
