// The program-wide flags and counters that the frame shares with the
// subsystems it drives: set at start-up or by the interrupt handlers, toggled
// by the keyboard controls, read by the renderers and the frame loop.
#pragma once

#include <cstdint>

struct SharedState {
    int16_t RenderMode = 0;   // 0 point mode, 1 surface mode; Space toggles
    int16_t FlightMode = 0;   // 0 free, 1 flight mode; Enter toggles
    int16_t HiddenColor = 0;  // 0 or 0x0101 (cells without data hidden); /s sets, c toggles
    int16_t MousePresent = 0; // -1 when a mouse driver answers, else 0
    // One flag per set-1 scan code (bit 7 cleared): 1 while the key is held.
    uint8_t KeyState[128] = {};
    // Grid points processed in the current rate window (the renderers count,
    // the timer handler samples and clears).
    int32_t PointCount = 0;
    // The light's direction in degrees: azimuth 0..359, elevation 0..90 (the
    // keyboard controls move it, the shading reads it).
    int16_t LightAzimuth = 60;
    int16_t LightElevation = 40;
};

extern SharedState Shared;
