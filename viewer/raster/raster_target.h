// The raster target: a frame buffer with its row table, clip window, draw
// colour, line endpoints and the two edge tables. The program draws into the
// frame buffer in FrameBlock; the small-cell patterns, the tests and the
// probes each draw into a target of their own, and so can several drawing
// threads.
#pragma once

#include <cstdint>

#include "common/arith.h"

struct ClipWindowRecord {
    int16_t xmin;
    int16_t xmax;
    int16_t ymin;
    int16_t ymax;
};

inline constexpr ClipWindowRecord FullClipWindow = {0, 319, 0, 199};

struct RasterTarget {
    // Pixel (x, y) is the byte at FrameSegment + RowOffsetTable[y] + x;
    // FrameOffset is the offset of the buffer's first byte within
    // FrameSegment.
    uint8_t* FrameSegment = nullptr;
    uint16_t FrameOffset = 0;
    uint16_t RowOffsetTable[200] = {};
    // When set, every pixel the fills, the line and point mode write is also
    // marked 0xFF at the same offset here: the coverage of a layer that a
    // thread of its own draws into (viewer/render/layered_drawing.h).
    uint8_t* CoverageSegment = nullptr;
    ClipWindowRecord ClipWindow = FullClipWindow;
    uint16_t DrawColor = 0;       // low byte: colour of lines and fills
    uint16_t BackgroundColor = 0; // low byte: colour of ClearFrame
    int16_t LineX0 = 0;
    int16_t LineY0 = 0;
    int16_t LineX1 = 0;
    int16_t LineY1 = 0;
    // One x per pixel row for each side of the polygon being filled.
    int16_t ForwardEdgeTable[202] = {};
    int16_t BackwardEdgeTable[202] = {};
};

// The offset RowOffsetTable holds for row y: FrameOffset + 320 y, kept to 16
// bits (a formula for loops that compute it rather than read the table).
inline uint16_t RowOffset(uint16_t frameOffset, int32_t y) {
    return WrapU16(frameOffset + 320 * y);
}
