// The two edge tables, the edge walkers and the span fills.
#pragma once

#include <cstdint>

extern int16_t ForwardEdgeTable[202];
extern int16_t BackwardEdgeTable[202];

int16_t WalkEdge(int16_t* table, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t WalkEdgeClipped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t* table);
void FillSpansClipped(int16_t ytop, int16_t ybottom);
void FillSpans(int16_t ytop, int16_t ybottom);

// Writes the low byte of DrawColor into pixels xleft..xright of row y, both
// included; nothing when xright < xleft. The caller keeps the run inside the
// frame buffer.
void FillRow(int16_t y, int16_t xleft, int16_t xright);
