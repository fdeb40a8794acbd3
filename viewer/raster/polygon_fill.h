// Triangle and quadrilateral fills in the target's DrawColor.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"

void FillTriangle(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                  int16_t y3);
void FillQuadClipped(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4);
void FillQuad(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
              int16_t y3, int16_t x4, int16_t y4);

// The box of a quadrilateral's corners, both ends of each range included.
struct QuadBox {
    int16_t minx;
    int16_t maxx;
    int16_t miny;
    int16_t maxy;
};

// A cell no more than one pixel high and wide is the top left pixel of its
// box: the general fill's first step, and the whole of the tiny cells'.
inline void FillPixelCell(RasterTarget& target, QuadBox box) {
    const int32_t at = target.RowOffsetTable[box.miny] + box.minx;
    target.FrameSegment[at] = static_cast<uint8_t>(target.DrawColor & 0xFF);
    if (target.CoverageSegment != nullptr) {
        target.CoverageSegment[at] = 0xFF;
    }
}

// FillQuad without its stored patterns for the cells of a 4 x 4 box: one
// pixel for a cell of one pixel, else both chains walked into the edge tables
// and the rows between them filled. The patterns are taken from it and held
// to it.
void FillQuadByEdges(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4);

// The 4 x 4 patterns: one per placement of the four corners in the box, bit
// r * 4 + c set for each pixel (c, r) of the box the edge-table fill paints.
// Index: the sum of 16^i times corner i's place (x - minx) + 4 (y - miny),
// i = 0..3.
inline constexpr int SmallCellBox = 4;
struct SmallCellPatternTable {
    uint16_t pattern[65536];
};
// Draws every placement with the edge-table fill into a target of its own.
SmallCellPatternTable BuildSmallCellPatterns();
// The patterns, built on first use (by whichever thread comes first; the
// others wait for them). The loops that fill many cells fetch them once.
const SmallCellPatternTable& SmallCellPatterns();

// FillQuad for corners whose box is known, with the patterns at hand. The
// cells of a distant view are mostly tiny, so their two cases are inline
// here: a cell no more than one pixel high and wide is the top left pixel of
// its box, and one in a 4 x 4 box strictly inside the clip window is painted
// from its pattern. The rest go to the edge-table fill.
inline void FillQuadInBox(RasterTarget& target, const SmallCellPatternTable& patterns, int16_t x1,
                          int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
                          int16_t y4, QuadBox box) {
    const int32_t w = box.maxx - box.minx;
    const int32_t h = box.maxy - box.miny;
    if (w <= 1 && h <= 1) {
        FillPixelCell(target, box);
        return;
    }
    const ClipWindowRecord& window = target.ClipWindow;
    if (w < SmallCellBox && h < SmallCellBox && box.minx > window.xmin && box.maxx < window.xmax &&
        box.miny > window.ymin && box.maxy < window.ymax) {
        auto place = [&box](int16_t x, int16_t y) {
            return (x - box.minx) + SmallCellBox * (y - box.miny);
        };
        int32_t pattern = patterns.pattern[place(x1, y1) + 16 * place(x2, y2) +
                                           256 * place(x3, y3) + 4096 * place(x4, y4)];
        const uint8_t color = static_cast<uint8_t>(target.DrawColor & 0xFF);
        uint8_t* const frame = target.FrameSegment + box.minx;
        uint8_t* const coverage = target.CoverageSegment;
        const uint16_t* const rows = target.RowOffsetTable + box.miny;
        for (int r = 0; r < SmallCellBox && pattern != 0; ++r, pattern >>= SmallCellBox) {
            uint8_t* const row = frame + rows[r];
            for (int c = 0; c < SmallCellBox; ++c) {
                if (pattern & (1 << c)) {
                    row[c] = color;
                    if (coverage != nullptr) {
                        coverage[rows[r] + box.minx + c] = 0xFF;
                    }
                }
            }
        }
        return;
    }
    FillQuadByEdges(target, x1, y1, x2, y2, x3, y3, x4, y4);
}
