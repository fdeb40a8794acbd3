// One frame of either renderer drawn by several threads, exactly as one
// thread draws it: the walk's lines are split into ranges of about equal
// cost (by what the lines cost in the frames before), the first range is
// drawn into the frame itself and each later one into a layer of its own
// with a coverage mask, and once every range is drawn the layers are merged
// in walk order, a later range winning wherever it wrote, each thread
// merging a band of the frame's rows.
#pragma once

#include <cstdint>

#include "viewer/raster/raster_target.h"
#include "viewer/render/line_projection.h"
#include "viewer/render/surface_mode.h"

// The most threads that draw one frame.
inline constexpr int32_t MaxDrawingThreads = 16;

// How a range of the walk's lines is drawn: the lines first..end - 1 of the
// walk w (which stands at line 0), into the target. For surface mode, rows
// holds the range's last two lines afterwards.
using DrawLines = void (*)(RasterTarget& target, VertexRows& rows, const LineWalk& w, int32_t first,
                           int32_t end);

// Nanoseconds on a steady clock, which times the ranges.
int64_t DrawingClock();

// Draws lines from..end - 1 of the walk with draw, split among `threads`
// threads (1: on this thread alone, one call of draw). The frame's pixels,
// the draw colour and rows (drawn with the last range) end as one call of
// draw for all the lines leaves them; the edge tables hold no meaning. The
// page draws on one thread whatever `threads` says.
void DrawInLayers(RasterTarget& target, VertexRows& rows, const LineWalk& w, int32_t from,
                  int32_t end, int32_t threads, DrawLines draw);

// The threads that draw ended, before the program's end.
void EndDrawingThreads();
