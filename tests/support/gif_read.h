// Reads the frames of an animated GIF back for whole-program tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    std::vector<uint8_t> pixels;  // 320 x 200 colour indices
    std::vector<uint8_t> palette; // red, green, blue per entry
    int delay = 0;                // hundredths of a second
};

// All frames of the file; empty when it does not decode.
std::vector<GifFrame> ReadGifFrames(const std::string& path);
