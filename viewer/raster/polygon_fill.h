// Triangle and quadrilateral fills in DrawColor.
#pragma once

#include <cstdint>

void FillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
void FillQuadClipped(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     int16_t x4, int16_t y4);
void FillQuad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
              int16_t y4);

// FillQuad without its stored patterns for the cells of a 3 x 3 box: one
// pixel for a cell of one pixel, else both chains walked into the edge tables
// and the rows between them filled. The patterns are taken from it and held
// to it.
void FillQuadByEdges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     int16_t x4, int16_t y4);
