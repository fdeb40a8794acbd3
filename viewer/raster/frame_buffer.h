// The off-screen frame buffer, its row table and clip window, present, clear
// and the clipped line.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"

// The row table of the target's FrameOffset, and the full clip window.
void InitRaster(RasterTarget& target);
// Rows 0..198 of the frame buffer to VGA memory.
void PresentFrame(const RasterTarget& target);
void ClearFrame(RasterTarget& target);
// The clipped line from (LineX0, LineY0) to (LineX1, LineY1) in DrawColor.
void DrawLine(RasterTarget& target);

// The clipping division of the line and the clipped edge walker: a * b formed
// in 32 bits, divided by d with the quotient truncated toward zero and kept to
// 16 bits. The clipping tests never give d = 0; should one come, it gives 0.
int16_t ClipDivide(int16_t a, int16_t b, int16_t d);
