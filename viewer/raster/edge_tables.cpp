#include "viewer/raster/edge_tables.h"
