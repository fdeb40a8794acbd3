// The back-to-front draw order and the incremental traversal set-up.
#pragma once

#include <cstdint>

struct MapCorner {
    int16_t x;     // world x
    int16_t z;     // world z
    int16_t depth; // view depth, recomputed every frame
};
extern MapCorner MapCorners[4];

extern int16_t DrawOrder;

// The walk of one frame; 16.16 fixed point for positions and steps, byte
// offsets from the grid base for the grid walk.
struct TraversalSetup {
    int32_t startX;
    int32_t pointStepY;
    int32_t lineStepZ;
    int32_t pointStepX;
    int32_t lineStepY;
    int32_t startZ;
    int32_t lineStepX;
    int32_t startY;
    int32_t pointStepZ;
    int32_t firstPointOffset;
    int32_t pointStride;
    int32_t firstLineOffset;
    int32_t lineStride;
};

extern int16_t ColorFromNextLine;
extern int16_t ColorFromNextPoint;

void InitMapCorners();
void ProjectMapCorners();
int16_t ChooseDrawOrder();
void SetUpTraversal(TraversalSetup& setup, int16_t order);
