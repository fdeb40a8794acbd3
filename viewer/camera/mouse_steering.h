// Mouse steering: the mouse turns and moves the camera once per frame.
#pragma once

#include <cstdint>

// Motion counts (mickeys) not yet spent: right positive, away from the user
// positive; turning spends them in units of 16, moving in full.
extern int16_t MickeyX;
extern int16_t MickeyY;
extern int16_t MouseButtons; // of the last poll: bit 0 left, bit 1 right
extern int16_t PitchInvert;  // 1: flight-mode pitch inverted (a right click toggles)

// Back to the values of program start (and the last query's answer cleared).
void ResetSteering();

// Free mode: without a button the mouse turns the camera, with both buttons
// the model (at most 19 degrees per axis and frame); the left button moves
// sideways and along the view, the right one sideways and along the terrain's
// height axis.
void SteerFree();

// Flight mode: rolls and pitches the camera (the left button turns the look
// offset instead), banks into turns and flies FlightSpeed along the view.
void SteerFlight();
