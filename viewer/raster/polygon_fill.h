// Triangle and quadrilateral fills in the target's DrawColor.
#pragma once

#include <cstdint>
#include <cstring>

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

// What a loop that draws many small cells takes of the target once: its
// frame segment, the coverage (or none), the row table and the clip window's
// right edge.
struct FramePixels {
    uint8_t* frame;
    uint8_t* coverage;
    const uint16_t* rows;
    int16_t xmax;
};

inline FramePixels PixelsOf(RasterTarget& target) {
    return {target.FrameSegment, target.CoverageSegment, target.RowOffsetTable,
            target.ClipWindow.xmax};
}

// A cell no more than one pixel high and wide is the top left pixel of its
// box: the general fill's first step, and the whole of the tiny cells'.
inline void PutPixelCell(const FramePixels& pixels, QuadBox box, uint8_t color) {
    const int32_t at = pixels.rows[box.miny] + box.minx;
    pixels.frame[at] = color;
    if (pixels.coverage != nullptr) {
        pixels.coverage[at] = 0xFF;
    }
}

inline void FillPixelCell(RasterTarget& target, QuadBox box) {
    PutPixelCell(PixelsOf(target), box, static_cast<uint8_t>(target.DrawColor & 0xFF));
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

// The byte masks of the pixels a pattern paints in one row of its box: the
// byte of column c is 0xFF when bit c of the row's four bits is set.
struct PatternRowMasks {
    uint8_t bytes[16][4];
};

constexpr PatternRowMasks MakePatternRowMasks() {
    PatternRowMasks masks = {};
    for (int bits = 0; bits < 16; ++bits) {
        for (int c = 0; c < 4; ++c) {
            masks.bytes[bits][c] = (bits >> c & 1) != 0 ? 0xFF : 0;
        }
    }
    return masks;
}

inline constexpr PatternRowMasks RowMasks = MakePatternRowMasks();

// A cell in a 4 x 4 box strictly inside the clip window, painted from its
// pattern (index: the corners' places, as SmallCellPatternTable says): each
// row of the box as one four-byte word, the pattern's pixels put in by byte
// masks instead of a branch per bit. A word that would reach past the clip
// window's right edge is stored a byte at a time.
inline void PutSmallCell(const FramePixels& pixels, const SmallCellPatternTable& patterns,
                         QuadBox box, uint16_t index, uint8_t color) {
    const uint32_t pattern = patterns.pattern[index];
    const uint32_t color4 = color * 0x01010101u;
    const uint16_t* const rows = pixels.rows + box.miny;
    const bool whole = box.minx + 3 <= pixels.xmax;
    for (int32_t r = 0; r <= box.maxy - box.miny; ++r) {
        const uint8_t* const bytes = RowMasks.bytes[(pattern >> (4 * r)) & 15];
        const int32_t at = rows[r] + box.minx;
        if (whole) {
            uint32_t mask;
            uint32_t words;
            std::memcpy(&mask, bytes, 4);
            std::memcpy(&words, pixels.frame + at, 4);
            words = (words & ~mask) | (color4 & mask);
            std::memcpy(pixels.frame + at, &words, 4);
            if (pixels.coverage != nullptr) {
                std::memcpy(&words, pixels.coverage + at, 4);
                words |= mask;
                std::memcpy(pixels.coverage + at, &words, 4);
            }
            continue;
        }
        for (int32_t c = 0; c <= box.maxx - box.minx; ++c) {
            if (bytes[c] != 0) {
                pixels.frame[at + c] = color;
                if (pixels.coverage != nullptr) {
                    pixels.coverage[at + c] = 0xFF;
                }
            }
        }
    }
}

inline void FillSmallCell(RasterTarget& target, const SmallCellPatternTable& patterns, QuadBox box,
                          uint16_t index) {
    PutSmallCell(PixelsOf(target), patterns, box, index,
                 static_cast<uint8_t>(target.DrawColor & 0xFF));
}

// The index of a small cell's pattern from its corners and box.
inline uint16_t SmallCellIndex(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                               int16_t y3, int16_t x4, int16_t y4, QuadBox box) {
    auto place = [&box](int16_t x, int16_t y) {
        return (x - box.minx) + SmallCellBox * (y - box.miny);
    };
    return static_cast<uint16_t>(place(x1, y1) + 16 * place(x2, y2) + 256 * place(x3, y3) +
                                 4096 * place(x4, y4));
}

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
        FillSmallCell(target, patterns, box, SmallCellIndex(x1, y1, x2, y2, x3, y3, x4, y4, box));
        return;
    }
    FillQuadByEdges(target, x1, y1, x2, y2, x3, y3, x4, y4);
}
