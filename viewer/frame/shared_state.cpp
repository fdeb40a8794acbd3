// The program-wide flags and counters at their values of program start.
#include "viewer/frame/shared_state.h"

#include <cstring>

int16_t RenderMode = 0;
int16_t FlightMode = 0;
int16_t HiddenColor = 0;
int16_t MousePresent = 0;

uint8_t KeyState[128] = {};

int32_t PointCount = 0;

int16_t LightAzimuth = 60;
int16_t LightElevation = 40;

void ResetSharedState() {
    RenderMode = 0;
    FlightMode = 0;
    HiddenColor = 0;
    MousePresent = 0;
    std::memset(KeyState, 0, sizeof KeyState);
    PointCount = 0;
    LightAzimuth = 60;
    LightElevation = 40;
}
