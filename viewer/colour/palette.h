// Base colours, the palette file, the DAC ramps and the palette preview.
#pragma once

#include <cstdint>

// Green, red, blue levels of each base colour (green first).
extern uint8_t BaseColorTable[256][3];

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
int16_t LoadPaletteFile(const char* path);
void InitPalette();
