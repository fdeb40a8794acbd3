// Surface render mode.
#pragma once

#include <cstdint>

struct ProjectedVertex {
    int16_t clipCode; // 0 on screen, 1 column off, 2 row off, 3 both, 16 too near
    uint16_t color;   // colour index in both bytes
    int16_t screenX;
    int16_t screenY;
};

void EmitCellPolygons(const ProjectedVertex* previous, const ProjectedVertex* current);
void DrawSurface();
