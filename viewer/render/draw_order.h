// The back-to-front draw order and the incremental traversal set-up.
#pragma once

#include <cstdint>

struct MapCorner {
    int16_t x;     // world x
    int16_t z;     // world z
    int16_t depth; // view depth, recomputed every frame
};

struct RenderState {
    // The map's corners: 0 row 0 column 0, 1 row 0 column N-1, 2 row N-1
    // column N-1, 3 row N-1 column 0 (N = GridSize).
    MapCorner MapCorners[4] = {};
    // How this frame walks the grid back to front, 0..7: twice the deepest
    // corner, plus 1 unless the second deepest is the corner before it in
    // the cycle 0, 1, 2, 3. The walk starts at the deepest corner: the points
    // of the first line run along the edge to the corner before it in the
    // cycle (even orders) or after it (odd orders), and the lines move away
    // from that edge.
    int16_t DrawOrder = 0;
    // Where a cell's colour vertex (its corner of smallest row and column)
    // lies in the walk: 1 on the next line (next point), 0 on the current
    // one.
    int16_t ColorFromNextLine = 0;
    int16_t ColorFromNextPoint = 0;
    // How many threads draw a frame (--threads; 1: this one alone).
    int16_t DrawThreads = 1;
};

extern RenderState Render;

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

// MapCorners' x and z for GridSize (the map spans -25 N..25 N on both axes),
// depths 0.
void InitMapCorners();

// Each corner's depth under ViewTransform, at height 0, without the camera
// offset (only the ranking counts).
void ProjectMapCorners();

// The draw order (see DrawOrder) from the corners' depths.
int16_t ChooseDrawOrder();

// The walk of the grid in the given order: first point, steps and strides,
// and ColorFromNextLine and ColorFromNextPoint.
void SetUpTraversal(TraversalSetup& setup, int16_t order);
