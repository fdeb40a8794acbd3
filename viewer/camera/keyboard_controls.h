// The held keys and typed characters applied once per frame.
#pragma once

#include <cstdint>

inline int16_t SpeedRamp = 0;
inline int16_t FlightSpeed = 30;
inline int16_t FocalLength = 220;
inline int16_t LightAzimuth = 60;
inline int16_t LightElevation = 40;
inline int16_t ReshadeFlag = 0;
inline int16_t AltitudeHold = 0;

// Returns the last character typed in this call, 27 when none was waiting and
// Esc is held, else -1.
int16_t ReadControls();
