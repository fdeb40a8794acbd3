// Reads the viewer's indexed PNG screenshots back for whole-program tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // one palette index per pixel, row by row
    std::vector<uint8_t> palette; // red, green, blue per entry
    bool ok = false;
};

IndexedImage ReadIndexedPng(const std::string& path);
