// The thin layer over the mouse driver (interrupt 33h) that mouse steering
// and the start-up call.
#pragma once

#include <cstdint>

// What the last query returned: buttons (bit 0 left, 1 right, 2 middle), and
// the horizontal and vertical values (motion counters in mickeys, or the
// position in pixels, by query).
struct MouseStateRecord {
    int16_t buttons;
    int16_t horizontal;
    int16_t vertical;
};

// Resets the driver: 0 when a driver is installed, -1 otherwise.
int16_t MouseReset();

// Fills Camera.MouseState: kind 11 the motion counters since the last such call, 3
// the position and buttons, 7 the right button's presses (returned, and
// buttons holds bit 1 of the driver's status). Other kinds: -1, nothing asked.
int16_t MouseQuery(int16_t kind);
