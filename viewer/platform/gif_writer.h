// Animated GIFs of every shown frame.
#pragma once

#include <cstdint>
#include <string>

// Creates the file; false if it cannot be made.
bool GifOpen(const std::string& path, int32_t fps);

// Adds one frame: 64,000 pixels with the DAC's 256 colours as its colour table.
void GifAddFrame(const uint8_t* pixels, const uint8_t* dac);

// Finishes the file; false if anything could not be written. Nothing to do
// when no GIF is open.
bool GifClose();
