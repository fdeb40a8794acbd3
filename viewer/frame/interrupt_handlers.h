// The keyboard (vector 9) and timer (vector 8) interrupt handlers, the held-key
// table and the rate counters.
#pragma once

#include <cstdint>

#include "viewer/frame/frame_state.h"

// One byte of the keyboard controller into KeyState and KeyPrefixState
// (Frame, frame_state.h).
void DecodeScanByte(uint8_t b);

// Vector 9: decodes the byte at port 60h, then chains to the saved handler.
void KeyboardHandler();

// Vector 8: counts ticks; every 20 the point count becomes the sample. Then
// chains to the saved handler.
void TimerHandler();

// RateFigure from the last sample, when there is one.
void UpdateRate();
