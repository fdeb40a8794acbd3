// A grid block of the program's size for the terrain tests, with HeightGrid
// set to its first 16-byte boundary strictly after the block start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/terrain/map_loader.h"

inline constexpr int32_t TestGridBlockSize = 205440;
inline constexpr uint8_t BlockFill = 0xA5; // what the block holds before the loader runs

class GridBlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto start = reinterpret_cast<uintptr_t>(block.data());
        Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block.data() + (16 - (start & 15)));
    }
    void TearDown() override { Terrain.HeightGrid = nullptr; }

    // Cell (r, c) of the loading layout.
    uint16_t& Loaded(int r, int c) { return Terrain.HeightGrid[r * 320 + c]; }

    bool BlockUntouched() const {
        for (uint8_t byte : block) {
            if (byte != BlockFill) {
                return false;
            }
        }
        return true;
    }

    std::vector<uint8_t> block = std::vector<uint8_t>(TestGridBlockSize, BlockFill);
};

// What one call printed, on standard output and on the direct console.
struct Printed {
    std::string out;
    std::string err;
};

template <typename F> Printed Capture(F&& call) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    call();
    Printed printed;
    printed.out = ::testing::internal::GetCapturedStdout();
    printed.err = ::testing::internal::GetCapturedStderr();
    return printed;
}
