// The frame's own state: the two memory blocks, the program's raster target
// in FrameBlock, the rate display, the saved video mode, and what the
// keyboard and timer handlers keep.
#pragma once

#include <cstdint>

#include "viewer/pc/pc.h"
#include "viewer/raster/raster_target.h"

inline constexpr int32_t GridBlockSize = 205440; // 321 rows of 640 bytes
inline constexpr int32_t FrameBlockSize = 65536;

struct FrameState {
    uint8_t* GridBlock = nullptr;
    uint8_t* FrameBlock = nullptr;
    RasterTarget Raster;     // the frame buffer at the start of FrameBlock
    int16_t RateDisplay = 1; // /b sets 0
    uint8_t SavedVideoMode = 3;
    // The decoder's state: 0, -1 (after F0h) or 1.
    int16_t KeyPrefixState = 0;
    // The handlers that were installed before ours, chained to on every
    // interrupt.
    InterruptHandler SavedKeyboardVector = nullptr;
    InterruptHandler SavedTimerVector = nullptr;
    // Rate counters, shared with the timer handler.
    int32_t TickCount = 0;   // ticks in the current window, 0..19
    int32_t PointSample = 0; // PointCount of the last completed window
    // Thousands of grid points per second. Held in 32 bits: today's machines
    // draw far more than 32,767 KP/s, which a 16-bit figure would wrap.
    int32_t RateFigure = 0;
};

extern FrameState Frame;
