// The off-screen frame buffer: row table, clip window, present, clear and the
// clipped line of the palette preview.
#include "viewer/raster/frame_buffer.h"

#include <cstring>

#include "common/arith.h"
#include "viewer/pc/pc.h"

namespace {

constexpr int16_t RowBytes = 320;
constexpr int16_t RowCount = 200;
// Rows 0..198 reach the screen; row 199 of the screen keeps what the mode
// switch left there.
constexpr uint32_t PresentedBytes = 63680;
constexpr uint32_t FrameBytes = 64000;

// One pixel of the line at offset `at`, marked in the coverage when there is one.
void Plot(RasterTarget& target, int32_t at, uint8_t color) {
    target.FrameSegment[at] = color;
    if (target.CoverageSegment != nullptr) {
        target.CoverageSegment[at] = 0xFF;
    }
}

bool InsideClipWindow(const ClipWindowRecord& window, int16_t x, int16_t y) {
    return x >= window.xmin && x <= window.xmax && y >= window.ymin && y <= window.ymax;
}

} // namespace

int16_t ClipDivide(int16_t a, int16_t b, int16_t d) {
    if (d == 0) {
        return 0;
    }
    return Wrap16(TruncDiv(static_cast<int32_t>(a) * b, d));
}

void InitRaster(RasterTarget& target) {
    for (int16_t y = 0; y < RowCount; ++y) {
        target.RowOffsetTable[y] = RowOffset(target.FrameOffset, y);
    }
    target.ClipWindow = FullClipWindow;
}

void PresentFrame(const RasterTarget& target) {
    std::memcpy(VgaMemory(), target.FrameSegment + target.FrameOffset, PresentedBytes);
}

void ClearFrame(RasterTarget& target) {
    std::memset(target.FrameSegment + target.FrameOffset, target.BackgroundColor & 0xFF,
                FrameBytes);
}

void DrawLine(RasterTarget& target) {
    const ClipWindowRecord window = target.ClipWindow;
    const int16_t xmin = window.xmin;
    const int16_t xmax = window.xmax;
    const int16_t ymin = window.ymin;
    const int16_t ymax = window.ymax;

    // R is the endpoint with the larger x; on equal x the first endpoint.
    int16_t xR = target.LineX0, yR = target.LineY0, xL = target.LineX1, yL = target.LineY1;
    if (target.LineX0 < target.LineX1) {
        xR = target.LineX1;
        yR = target.LineY1;
        xL = target.LineX0;
        yL = target.LineY0;
    }

    // Left and right bounds.
    if (xR < xmin) {
        return;
    }
    if (xL < xmin) {
        yL = Wrap16(yR - ClipDivide(Wrap16(yR - yL), Wrap16(xR - xmin), Wrap16(xR - xL)));
        xL = xmin;
    } else if (xL > xmax) {
        return;
    }
    if (xR > xmax) {
        yR = Wrap16(yL - ClipDivide(Wrap16(yL - yR), Wrap16(xmax - xL), Wrap16(xR - xL)));
        xR = xmax;
    }

    // Top and bottom bounds. The falling case tests yR <= ymin and yL >= ymax
    // non-strictly, so a falling line that only touches row ymin or row ymax
    // with one end draws nothing, where a rising one draws its pixel there.
    if (yL >= yR) {
        if (yL < ymin) {
            return;
        }
        if (yR < ymin) {
            xR = Wrap16(xL + ClipDivide(Wrap16(xR - xL), Wrap16(yL - ymin), Wrap16(yL - yR)));
            yR = ymin;
        }
        if (yR > ymax) {
            return;
        }
        if (yL > ymax) {
            xL = Wrap16(xR + ClipDivide(Wrap16(xR - xL), Wrap16(ymax - yR), Wrap16(yR - yL)));
            yL = ymax;
        }
    } else {
        if (yR <= ymin) {
            return;
        }
        if (yL < ymin) {
            xL = Wrap16(xR - ClipDivide(Wrap16(xR - xL), Wrap16(yR - ymin), Wrap16(yR - yL)));
            yL = ymin;
        }
        if (yL >= ymax) {
            return;
        }
        if (yR > ymax) {
            xR = Wrap16(xL + ClipDivide(Wrap16(xR - xL), Wrap16(ymax - yL), Wrap16(yR - yL)));
            yR = ymax;
        }
    }

    // Endpoints whose differences overflow 16 bits can leave the clipping
    // with an end outside the window; such a line is dropped, so the stepping
    // below never leaves the frame buffer.
    if (!InsideClipWindow(window, xL, yL) || !InsideClipWindow(window, xR, yR) || xL > xR) {
        return;
    }

    const uint8_t color = target.DrawColor & 0xFF;
    const int32_t dx = xR - xL;
    const int32_t dy = yR > yL ? yR - yL : yL - yR;
    const int32_t rowStep = yL < yR ? RowBytes : -RowBytes;
    // The address moves by offsets; after the last pixel it may point past
    // the window, but nothing is written there.
    int32_t at = target.RowOffsetTable[yL] + xL;
    if (dy < dx) {
        int32_t e = dx / 2;
        for (int32_t i = 0; i <= dx; ++i) {
            Plot(target, at, color);
            at += 1;
            e -= dy;
            if (e < 0) {
                e += dx;
                at += rowStep;
            }
        }
    } else {
        int32_t e = dy / 2;
        for (int32_t i = 0; i <= dy; ++i) {
            Plot(target, at, color);
            at += rowStep;
            e -= dx;
            if (e < 0) {
                e += dy;
                at += 1;
            }
        }
    }
}
