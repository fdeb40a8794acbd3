// The keyboard (vector 9) and timer (vector 8) interrupt handlers, the held-key
// table and the rate counters.
#pragma once

#include <cstdint>

#include "viewer/platform/pc.h"

// One flag per set-1 scan code (bit 7 cleared): 1 while the key is held.
inline uint8_t KeyState[128] = {};

// The decoder's state: 0, -1 (after F0h) or 1.
inline int16_t KeyPrefixState = 0;

// The handlers that were installed before ours, chained to on every interrupt.
inline InterruptHandler SavedKeyboardVector = nullptr;
inline InterruptHandler SavedTimerVector = nullptr;

// Rate counters, shared with the timer handler.
inline int32_t TickCount = 0;   // ticks in the current window, 0..19
inline int32_t PointCount = 0;  // grid points processed in the current window
inline int32_t PointSample = 0; // PointCount of the last completed window

// Thousands of grid points per second. Held in 32 bits: today's machines draw
// far more than 32,767 KP/s, which a 16-bit figure would wrap.
inline int32_t RateFigure = 0;

void DecodeScanByte(uint8_t b);
void KeyboardHandler();
void TimerHandler();
void UpdateRate();
