// The keyboard (vector 9) and timer (vector 8) interrupt handlers, the held-key
// table and the rate counters.
#pragma once

#include <cstdint>

#include "viewer/pc/pc.h"

// The decoder's state: 0, -1 (after F0h) or 1.
extern int16_t KeyPrefixState;

// The handlers that were installed before ours, chained to on every interrupt.
extern InterruptHandler SavedKeyboardVector;
extern InterruptHandler SavedTimerVector;

// Rate counters, shared with the timer handler.
extern int32_t TickCount;   // ticks in the current window, 0..19
extern int32_t PointSample; // PointCount of the last completed window

// Thousands of grid points per second. Held in 32 bits: today's machines draw
// far more than 32,767 KP/s, which a 16-bit figure would wrap.
extern int32_t RateFigure;

// Back to the values of program start (no handler saved).
void ResetHandlers();

// One byte of the keyboard controller into KeyState and KeyPrefixState.
void DecodeScanByte(uint8_t b);

// Vector 9: decodes the byte at port 60h, then chains to the saved handler.
void KeyboardHandler();

// Vector 8: counts ticks; every 20 the point count becomes the sample. Then
// chains to the saved handler.
void TimerHandler();

// RateFigure from the last sample, when there is one.
void UpdateRate();
