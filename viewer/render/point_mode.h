// Point render mode: one pixel per grid point, walked back to front.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"
#include "viewer/render/line_projection.h"

// One pixel per grid point into the raster target, walked back to front.
void DrawPoints(RasterTarget& raster);

// The pixels of the walk's current line (the walk stays where it is), in
// walk order: one word for each point shown, within the fixed screen bounds
// (not the clip window), its byte offset RowOffset(frameOffset, row) + column
// (below 65,536 + 320) in the top 24 bits and its colour (the cell's high
// byte) in the low 8. Returns how many. The words from there to the next
// multiple of 16 may be written too, with no meaning. The vector path (on the
// target chosen) and its plain reference.
inline constexpr int32_t PointPixelWords = LoadingStride + 16;
int32_t PointPixels(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels);
int32_t PointPixelsPlain(const LineWalk& w, uint16_t frameOffset, uint32_t* pixels);

// Whether the walk's window test can be left out of point mode: with a focal
// length F of at least 161 a point the window leaves out falls off the
// screen anyway. It lies nearer than F, so F / d >= 1 and |x| or |y| is at
// least F >= 161 > 100 after the scaling, rounded or not.
inline bool PointsNeedNoWindow(const LineWalk& w) {
    return w.focal >= 161;
}
