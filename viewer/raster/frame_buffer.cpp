#include "viewer/raster/frame_buffer.h"
