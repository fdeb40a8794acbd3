// The held keys and typed characters applied once per frame.
#pragma once

#include <cstdint>

extern int16_t SpeedRamp;
extern int16_t FlightSpeed;
extern int16_t FocalLength;
extern int16_t ReshadeFlag;
extern int16_t AltitudeHold;

// Returns the last character typed in this call, 27 when none was waiting and
// Esc is held, else -1.
int16_t ReadControls();
