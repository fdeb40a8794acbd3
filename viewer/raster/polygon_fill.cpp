#include "viewer/raster/polygon_fill.h"
