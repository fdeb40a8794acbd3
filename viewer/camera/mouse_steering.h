// Mouse steering: the mouse turns and moves the camera once per frame.
#pragma once

#include <cstdint>

// Free mode: without a button the mouse turns the camera, with both buttons
// the model (at most 19 degrees per axis and frame); the left button moves
// sideways and along the view, the right one sideways and along the terrain's
// height axis.
void SteerFree();

// Flight mode: rolls and pitches the camera (the left button turns the look
// offset instead), banks into turns and flies FlightSpeed along the view.
void SteerFlight();
