// The console's 8 x 8 font.
#pragma once

#include <cstdint>

inline constexpr int FontFirstCharacter = 32;
inline constexpr int FontLastCharacter = 126;

// Is the pixel at column 0..7, row 0..7 of the character's glyph set?
bool FontPixel(uint8_t character, int column, int row);
