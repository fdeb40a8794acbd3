// Animated GIFs of every shown frame.
#pragma once

#include <cstdint>
#include <string>

// Begins the file (under a temporary name until it is closed); false with
// the system's reason if it cannot be made.
bool GifOpen(const std::string& path, int32_t fps, std::string& reason);

// Adds one frame: 64,000 pixels with the DAC's 256 colours as its colour table.
void GifAddFrame(const uint8_t* pixels, const uint8_t* dac);

// Finishes the file and gives it its name; false with the system's reason if
// anything could not be written (nothing is left then). Nothing to do when no
// GIF is open.
bool GifClose(std::string& reason);

// Closes the GIF and removes what was written of it.
void GifAbandon();
