// Light-direction shading of every terrain cell.
#pragma once

#include <cstdint>

// cos(a), -sin(a), -cos(e), sin(e) of the light's azimuth a and elevation e.
inline double LightVector[4] = {};
inline double ShadeScale = 0.0;

int16_t ShadeCell(uint8_t b0, uint8_t b1, uint8_t b2);
void ShadeGrid();
