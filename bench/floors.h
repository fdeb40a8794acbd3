// The floors the renderers are held to, each compiled for every vector
// target (Highway's dispatch picks the one TERRVIEW_SIMD or the processor
// chose), so that a target's renderer meets the floor of its own build.
#pragma once

#include <cstdint>
#include <vector>

// The floor of point mode: per point only the division that projects it and
// the byte store that plots it, over `points` points, with the depth walking
// in 16.16 steps as the renderer's does.
void BareDivideStore(uint8_t* frame, int32_t points);

// A run of covered pixels of one row: its first byte's offset and length.
struct CoveredRun {
    int32_t at;
    int32_t length;
};

// The floor of surface mode: the on-screen points projected (a division and
// a store each) and every covered pixel written once.
void SurfaceFloor(uint8_t* frame, int32_t points, const std::vector<CoveredRun>& runs);
