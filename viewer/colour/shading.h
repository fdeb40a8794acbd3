// Light-direction shading of every terrain cell.
#pragma once

#include <cstdint>

// cos(a), -sin(a), -cos(e), sin(e) of the light's azimuth a and elevation e.
extern double LightVector[4];
extern double ShadeScale;

// Whether ShadeGrid may look its kept shades up with the vector loop where
// the processor has one (AVX-512); both give the same colours, the tests shade
// with each.
extern bool WideShadingAllowed;

int16_t ShadeCell(uint8_t b0, uint8_t b1, uint8_t b2);
void ShadeGrid();
