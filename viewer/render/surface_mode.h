// Surface render mode.
#pragma once

#include <cstdint>

struct ProjectedVertex {
    int16_t clipCode; // 0 on screen, 1 column off, 2 row off, 3 both, 16 too near
    uint16_t color;   // colour index in both bytes
    int16_t screenX;
    int16_t screenY;
};

// The two vertex rows: the previous line's projected points and the current
// line's, in walk order; the first GridSize of each are used.
extern ProjectedVertex VertexRowA[320];
extern ProjectedVertex VertexRowB[320];

// Projected screen columns and rows are held within -ScreenLimit..ScreenLimit,
// so that they never wrap in 16 bits and any two of them differ by a value
// that fits in 16 bits.
inline constexpr int32_t ScreenLimit = 16000;

void EmitCellPolygons(const ProjectedVertex* previous, const ProjectedVertex* current);
void DrawSurface();
