// The held keys and typed characters applied once per frame.
#pragma once

#include <cstdint>

// 0..6 between frames: +2 per held turning or moving key, -1 a frame; above 5
// the keys turn and move in fast steps.
extern int16_t SpeedRamp;
extern int16_t FlightSpeed;  // world units per frame along the view in flight mode, -500..500
extern int16_t FocalLength;  // projection distance in pixels, 220..800 (Z zooms in, X out)
extern int16_t ReshadeFlag;  // 1: the light moved this frame and the grid must be shaded again
extern int16_t AltitudeHold; // 1: flight mode keeps the height (the digit 0 toggles)

// Back to the values of program start.
void ResetControls();

// Applies the held keys of KeyState (turns, moves, zoom, light, flight
// speed, Home) and then the characters waiting in the BIOS keyboard buffer
// (Space, Enter, 0, c toggle modes). Returns the last character read, 27 when
// none was waiting and Esc is held, else -1.
int16_t ReadControls();
