// A frame block of the program's size for the raster tests, with the bytes
// around the frame buffer watched, and small readers of the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "viewer/raster/edge_tables.h"
#include "viewer/raster/frame_buffer.h"

struct Pixel {
    int x;
    int y;
    bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

// Pixels (x0..x1, y), left to right.
inline std::vector<Pixel> RowRun(int x0, int x1, int y) {
    std::vector<Pixel> run;
    for (int x = x0; x <= x1; ++x) {
        run.push_back({x, y});
    }
    return run;
}

inline std::vector<Pixel> Join(std::initializer_list<std::vector<Pixel>> parts) {
    std::vector<Pixel> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline uint8_t TestFrameBlock[65536];

class RasterTest : public testing::Test {
  protected:
    static constexpr uint8_t Guard = 0xEE; // every byte of the block outside the buffer
    static constexpr uint8_t Ink = 0x2A;   // DrawColor's low byte
    static constexpr uint32_t FrameBytes = 64000;

    RasterTarget target; // the frame buffer in TestFrameBlock

    void SetUp() override { UseFrameOffset(0); }

    void TearDown() override {
        for (uint32_t i = 0; i < sizeof TestFrameBlock; ++i) {
            if (i >= target.FrameOffset && i < target.FrameOffset + FrameBytes) {
                continue;
            }
            if (TestFrameBlock[i] != Guard) {
                ADD_FAILURE() << "byte " << i << " of the frame block outside the buffer written";
                break;
            }
        }
    }

    // A cleared (0) frame buffer at the given offset of the block.
    void UseFrameOffset(uint16_t offset) {
        std::memset(TestFrameBlock, Guard, sizeof TestFrameBlock);
        std::memset(TestFrameBlock + offset, 0, FrameBytes);
        target.FrameSegment = TestFrameBlock;
        target.FrameOffset = offset;
        InitRaster(target);
        target.DrawColor = 0x0100 | Ink;
    }

    uint8_t At(int x, int y) const { return target.FrameSegment[target.RowOffsetTable[y] + x]; }

    // Every pixel in Ink, row by row, left to right.
    std::vector<Pixel> Painted() {
        std::vector<Pixel> found;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (At(x, y) == Ink) {
                    found.push_back({x, y});
                }
            }
        }
        return found;
    }

    int CountPainted() { return static_cast<int>(Painted().size()); }

    // Pixels of Ink in row y.
    int RowCount(int y) {
        int n = 0;
        for (int x = 0; x < 320; ++x) {
            n += At(x, y) == Ink;
        }
        return n;
    }

    // Row y painted exactly from x0 to x1 and nowhere else.
    bool RowIsRun(int y, int x0, int x1) {
        for (int x = 0; x < 320; ++x) {
            if ((At(x, y) == Ink) != (x >= x0 && x <= x1)) {
                return false;
            }
        }
        return true;
    }
};
