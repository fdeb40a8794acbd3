// The off-screen frame buffer, its row table and clip window, present, clear
// and the clipped line.
#pragma once

#include <cstdint>

#include "common/arith.h"

// The frame buffer is the start of FrameBlock. Pixel (x, y) is the byte at
// FrameSegment + RowOffsetTable[y] + x; FrameOffset is the offset of the
// buffer's first byte within FrameSegment.
extern uint8_t* FrameSegment;
extern uint16_t FrameOffset;
extern uint16_t RowOffsetTable[200];

// The offset RowOffsetTable holds for row y: FrameOffset + 320 y, kept to 16
// bits (a formula for loops that compute it rather than read the table).
inline uint16_t RowOffset(int32_t y) {
    return WrapU16(FrameOffset + 320 * y);
}

struct ClipWindowRecord {
    int16_t xmin;
    int16_t xmax;
    int16_t ymin;
    int16_t ymax;
};
extern ClipWindowRecord ClipWindow;

extern uint16_t DrawColor;       // low byte: colour of lines and fills
extern uint16_t BackgroundColor; // low byte: colour of ClearFrame

extern int16_t LineX0;
extern int16_t LineY0;
extern int16_t LineX1;
extern int16_t LineY1;

void InitRaster();
void PresentFrame();
void ClearFrame();
void DrawLine();

// The clipping division of the line and the clipped edge walker: a * b formed
// in 32 bits, divided by d with the quotient truncated toward zero and kept to
// 16 bits. The clipping tests never give d = 0; should one come, it gives 0.
int16_t ClipDivide(int16_t a, int16_t b, int16_t d);
