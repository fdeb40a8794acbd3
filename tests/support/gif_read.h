// Reads the frames of an animated GIF back for whole-program tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    std::vector<uint8_t> pixels;  // the whole picture shown: 320 x 200 colour indices
    std::vector<uint8_t> palette; // red, green, blue per entry
    int delay = 0;                // hundredths of a second
};

// All frames of the file, each composed over the ones before as a viewer shows
// it (offsets, transparency, disposal); empty when the file does not decode.
// The colour indices of a frame's picture are read in its own colour table.
std::vector<GifFrame> ReadGifFrames(const std::string& path);
