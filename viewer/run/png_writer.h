// Screenshots: PNG files of 320 x 200 indexed pixels with the DAC's colours.
#pragma once

#include <cstdint>
#include <string>

// Writes 64,000 pixels (one byte each) with the 256 colours of `dac` (red,
// green, blue levels of 6 bits) as the palette, under a temporary name until
// complete. Returns false with the system's reason if the file cannot be
// written.
bool WritePng(const std::string& path, const uint8_t* pixels, const uint8_t* dac,
              std::string& reason);

// The name of the next screenshot of the window's screenshot key in `folder`
// ("" for the current folder): terrview-0001.png, or the first of
// terrview-0002.png .. terrview-9999.png not yet taken by any file. Empty when
// all are taken.
std::string NextScreenshotName(const std::string& folder);
