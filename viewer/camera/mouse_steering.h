// Mouse steering and the thin layer over the mouse driver (interrupt 33h).
#pragma once

#include <cstdint>

inline int16_t MickeyX = 0;
inline int16_t MickeyY = 0;
inline int16_t MouseButtons = 0;
inline int16_t PitchInvert = 0;

struct MouseStateRecord {
    int16_t buttons;
    int16_t horizontal;
    int16_t vertical;
};
inline MouseStateRecord MouseState = {};

// 0 when a driver is installed, -1 otherwise.
int16_t MouseReset();
// kind 11 (motion counters), 3 (position and buttons), 7 (right-button presses).
int16_t MouseQuery(int16_t kind);

void SteerFree();
void SteerFlight();
