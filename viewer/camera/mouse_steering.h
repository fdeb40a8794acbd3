// Mouse steering: the mouse turns and moves the camera once per frame.
#pragma once

#include <cstdint>

extern int16_t MickeyX;
extern int16_t MickeyY;
extern int16_t MouseButtons;
extern int16_t PitchInvert;

void SteerFree();
void SteerFlight();
