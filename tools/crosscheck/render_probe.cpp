// Renderer probe: reads one case per line on standard input and prints the
// corner records, draw orders, the traversal records of all eight walks, the
// point-mode frame buffer (hash, or its pixels with "dump") and the
// surface-mode fill calls (hash, or the calls with "dump"). The surface mode
// runs with fills that log each call instead of drawing.
//
// Case line: id N EW NS F hidden rot[9] rotYScaled[3] offset[3] offsetYScaled
//            nextra {rot02 rot22}*nextra HeightScaleTable[256] cells[N*N] (hex)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/camera/camera_state.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/draw_order.h"
#include "viewer/render/point_mode.h"
#include "viewer/render/surface_cells.h"
#include "viewer/render/surface_mode.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_targets.h"

namespace {
// Runs the renderer on one case per line and prints the outcome of each stage, so that a
// difference can be traced to the stage where it first appears. main parses the line, loads the
// globals Terrain, Camera and Shared, then projects the corners, picks the draw order, sets up the
// traversals and draws the points and the surface. LoggingFills stands in for the drawing fills:
// its methods pass their arguments to LogCall, which appends to FillLog, and main hashes or prints
// that log. The globals must be set before the renderer calls, and the log emptied before each
// surface draw.
std::string FillLog;
int64_t FillCalls = 0;

// Appends one line with the name, the coordinates and the draw colour as it stands at the call,
// such as "T 1 2 3 4 5 6 7". With eight coordinates of up to seven characters each, blank
// included, a line takes at most 64 characters, well within buf.
void LogCall(const RasterTarget& target, const char* name, const int16_t* v, int count) {
    char buf[160];
    int len = std::snprintf(buf, sizeof buf, "%s", name);
    for (int i = 0; i < count; ++i) {
        len += std::snprintf(buf + len, sizeof buf - len, " %d", v[i]);
    }
    std::snprintf(buf + len, sizeof buf - len, " %u\n", static_cast<unsigned>(target.DrawColor));
    FillLog += buf;
    ++FillCalls;
}

// XORs in each byte before multiplying, so the result depends on the order of the bytes as well as
// their values. The start value and the multiplier determine the printed hashes, so changing
// either makes them differ from earlier results. With n zero the start value comes back.
uint64_t Fnv(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The surface mode's fills, logging each call.
struct LoggingFills {
    static void Triangle(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         int16_t x3, int16_t y3) {
        const int16_t v[6] = {x1, y1, x2, y2, x3, y3};
        LogCall(target, "T", v, 6);
    }
    // The box is left unnamed and out of the log, so a difference in the box alone doesn't show.
    static void Clipped(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                        int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox) {
        const int16_t v[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
        LogCall(target, "C", v, 8);
    }
    static void Quad(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox) {
        const int16_t v[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
        LogCall(target, "Q", v, 8);
    }
    // Logged as "Q" like Quad, and so is Small, so the log is the same whichever of the three the
    // surface mode picks for a cell.
    static void TinyQuad(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox box) {
        Quad(target, x1, y1, x2, y2, x3, y3, x4, y4, box);
    }
    static void Small(RasterTarget& target, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      int16_t x3, int16_t y3, int16_t x4, int16_t y4, QuadBox box, uint16_t) {
        Quad(target, x1, y1, x2, y2, x3, y3, x4, y4, box);
    }
    // Every cell some off is logged, whether or not its box lies beside the
    // clip window.
    static constexpr bool LeavesOutCellsBeside = false;
};
} // namespace

int main(int argc, char** argv) {
    // The vector target of TERRVIEW_SIMD, as terrview takes it.
    std::string why;
    if (!ApplyVectorTargetSwitch(why)) {
        std::fprintf(stderr, "render_probe: %s\n", why.c_str());
        return 2;
    }
    const bool dump = argc > 1 && std::strcmp(argv[1], "dump") == 0;
    static uint8_t frame[65536];
    RasterTarget target;
    target.FrameSegment = frame;
    InitRaster(target);
    VertexRows rows;
    std::string lineText;
    std::vector<uint16_t> grid;
    while (std::getline(std::cin, lineText)) {
        if (lineText.empty()) {
            continue;
        }
        std::istringstream in(lineText);
        std::string id;
        long n;
        double ew, ns;
        long f, hidden;
        in >> id >> n >> ew >> ns >> f >> hidden;
        ViewTransformRecord vt{};
        for (auto& row : vt.rot) {
            for (auto& e : row) {
                long v;
                in >> v;
                // Reading through a long lets a value beyond 16 bits signed wrap in the cast
                // instead of failing the stream: 65535 becomes -1.
                e = static_cast<int16_t>(v);
            }
        }
        for (auto& e : vt.rotYScaled) {
            long v;
            in >> v;
            e = static_cast<int16_t>(v);
        }
        for (auto& e : vt.offset) {
            long v;
            in >> v;
            e = static_cast<int16_t>(v);
        }
        long v;
        in >> v;
        vt.offsetYScaled = static_cast<int16_t>(v);
        long nextra;
        in >> nextra;
        std::vector<std::pair<int16_t, int16_t>> extra;
        for (long i = 0; i < nextra; ++i) {
            long a, b;
            in >> a >> b;
            extra.emplace_back(static_cast<int16_t>(a), static_cast<int16_t>(b));
        }
        for (auto& e : Terrain.HeightScaleTable) {
            in >> v;
            e = static_cast<int16_t>(v);
        }
        grid.assign(static_cast<size_t>(n * n), 0);
        for (auto& c : grid) {
            std::string t;
            in >> t;
            c = static_cast<uint16_t>(std::strtoul(t.c_str(), nullptr, 16));
        }
        // One test covers all the reads above, since a stream that has failed stays failed. Cells
        // are read as text, so here they fail only when missing. Of the renderer's globals, only
        // HeightScaleTable has been written by this point.
        if (!in) {
            std::printf("C %s BADINPUT\n", id.c_str());
            continue;
        }
        Terrain.GridSize = static_cast<int16_t>(n);
        Terrain.MeshSpacingEW = ew;
        Terrain.MeshSpacingNS = ns;
        Camera.FocalLength = static_cast<int16_t>(f);
        Shared.HiddenColor = static_cast<int16_t>(hidden);
        // Terrain only borrows this storage. The assign for the next case may move it, so the
        // pointer has to be set again for each case.
        Terrain.HeightGrid = grid.data();

        std::printf("C %s\n", id.c_str());
        InitMapCorners();
        std::printf("K");
        for (const MapCorner& c : Render.MapCorners) {
            std::printf(" %d %d", c.x, c.z);
        }
        std::printf("\nO");
        for (auto [a, b] : extra) {
            // Zeroes the whole transform so that the two elements of the pair are its only input,
            // and prints the order chosen for each pair without storing it in Render.DrawOrder.
            Camera.ViewTransform = {};
            Camera.ViewTransform.rot[0][2] = a;
            Camera.ViewTransform.rot[2][2] = b;
            ProjectMapCorners();
            std::printf(" %d", ChooseDrawOrder());
        }
        // Puts back the case's own transform, which the loop above overwrote, and projects again
        // so that the depths, the draw order and both drawings belong to the case.
        Camera.ViewTransform = vt;
        ProjectMapCorners();
        std::printf("\nD");
        for (const MapCorner& c : Render.MapCorners) {
            std::printf(" %d", c.depth);
        }
        Render.DrawOrder = ChooseDrawOrder();
        std::printf("\nM %d\n", Render.DrawOrder);
        // Sets up all eight orders, not just the chosen one. The two ColorFrom flags are read from
        // Render rather than from s, so they must be printed before the next round.
        for (int16_t o = 0; o < 8; ++o) {
            TraversalSetup s{};
            SetUpTraversal(s, o);
            std::printf("S%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", o, s.startX,
                        s.pointStepY, s.lineStepZ, s.pointStepX, s.lineStepY, s.startZ, s.lineStepX,
                        s.startY, s.pointStepZ, s.firstPointOffset, s.pointStride,
                        s.firstLineOffset, s.lineStride, Render.ColorFromNextLine,
                        Render.ColorFromNextPoint);
        }

        std::memset(frame, 0, sizeof frame);
        Shared.PointCount = 0;
        DrawPoints(target);
        // Covers only the first 64,000 bytes of the buffer, as does the dump below. Because the
        // buffer starts at zero, a point drawn in colour 0 looks the same as one not drawn.
        std::printf("P %d %016llx\n", Shared.PointCount,
                    static_cast<unsigned long long>(Fnv(frame, 64000)));
        if (dump) {
            for (int i = 0; i < 64000; ++i) {
                if (frame[i] != 0) {
                    std::printf("p %d %d\n", i, frame[i]);
                }
            }
        }

        FillLog.clear();
        FillCalls = 0;
        Shared.PointCount = 0;
        // A known start value, so the colour on the F line doesn't depend on earlier cases: if the
        // surface draw sets no colour, it prints 48879.
        target.DrawColor = 0xBEEF;
        DrawSurfaceWith(LoggingFills{}, target, rows);
        std::printf("F %d %u %lld %016llx\n", Shared.PointCount,
                    static_cast<unsigned>(target.DrawColor), static_cast<long long>(FillCalls),
                    static_cast<unsigned long long>(
                        Fnv(reinterpret_cast<const uint8_t*>(FillLog.data()), FillLog.size())));
        if (dump) {
            std::fputs(FillLog.c_str(), stdout);
        }
        // Hands over the finished case at once, so a caller on a pipe needn't wait for the buffer
        // to fill and a crash in a later case doesn't lose this output.
        std::fflush(stdout);
    }
    return 0;
}
