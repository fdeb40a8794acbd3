// The two edge tables, the edge walkers and the span fills.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"

// The walkers write one of the target's edge tables (table); the clipped one
// cuts the edge to the target's clip window.
int16_t WalkEdge(int16_t* table, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t WalkEdgeClipped(const RasterTarget& target, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                        int16_t* table);
void FillSpansClipped(RasterTarget& target, int16_t ytop, int16_t ybottom);
void FillSpans(RasterTarget& target, int16_t ytop, int16_t ybottom);

// Writes the low byte of DrawColor into pixels xleft..xright of row y, both
// included; nothing when xright < xleft. The caller keeps the run inside the
// frame buffer.
void FillRow(RasterTarget& target, int16_t y, int16_t xleft, int16_t xright);
