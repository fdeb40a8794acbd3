// Both renderers drawn by several threads give what one thread draws: every
// byte of the frame segment, the draw colour, PointCount and the surface's
// last two lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/render/render_scene.h"
#include "viewer/render/layered_drawing.h"
#include "viewer/render/point_mode.h"
#include "viewer/render/surface_mode.h"

namespace {

// A 120 x 120 map of ridges and valleys with a patch without data, in bands
// 0..254 of colours 8..247.
void BuildRidges(RenderScene& scene) {
    scene.Use(120, 1.3);
    for (int b = 1; b < 256; ++b) {
        Terrain.HeightScaleTable[b] = static_cast<int16_t>(b * 9);
    }
    for (int i = 0; i < 120; ++i) {
        for (int j = 0; j < 120; ++j) {
            const double h = std::sin(i * 0.11) * std::cos(j * 0.07) + std::sin((i + 2 * j) * 0.05);
            const int band = 1 + static_cast<int>((h + 2.0) / 4.0 * 253.0);
            const int color = 8 + (i * 7 + j * 3 + band) % 240;
            scene.Cell(i, j) =
                i > 90 && j < 20 ? 0x0100 : static_cast<uint16_t>((color << 8) | band);
        }
    }
}

struct Drawn {
    std::vector<uint8_t> frame;
    uint16_t drawColor;
    int32_t pointCount;
    // The surface's two last lines, their first N points: the clip code, and
    // of a point projected its colour and screen position.
    std::vector<int16_t> lines;
};

// The frame before drawing holds a pattern, so that what the layers leave
// alone shows too.
Drawn Draw(RenderScene& scene, bool surface, int threads) {
    for (size_t i = 0; i < scene.frame.size(); ++i) {
        scene.frame[i] = static_cast<uint8_t>(i * 37 >> 3);
    }
    scene.raster.DrawColor = 0x4242;
    Shared.PointCount = 11;
    Render.DrawThreads = static_cast<int16_t>(threads);
    if (surface) {
        DrawSurface(scene.raster, scene.rows);
    } else {
        DrawPoints(scene.raster);
    }
    Render.DrawThreads = 1;
    Drawn drawn{scene.frame, scene.raster.DrawColor, Shared.PointCount, {}};
    if (surface) {
        for (const ProjectedLine* line : {&scene.rows.VertexRowA, &scene.rows.VertexRowB}) {
            for (int k = 0; k < Terrain.GridSize; ++k) {
                drawn.lines.push_back(line->clipCode[k]);
                if (line->clipCode[k] != 16) {
                    drawn.lines.insert(drawn.lines.end(), {static_cast<int16_t>(line->color[k]),
                                                           line->screenX[k], line->screenY[k]});
                }
            }
        }
    }
    return drawn;
}

struct View {
    const char* name;
    double yaw, pitch, x, height, z;
    int16_t hidden;
};

// Far and near, from above and low across the ridges (cells larger than the
// screen, corners too near), the cells without data hidden or not.
const View Views[] = {
    {"start", 0.0, 14.0, 0.0, 1200.0, -4000.0, 0},
    {"turned", 130.0, 30.0, 900.0, 2500.0, 1500.0, 0x0101},
    {"low", 45.0, 3.0, -500.0, 300.0, -1200.0, 0},
    {"inside", 200.0, -10.0, 100.0, 150.0, 200.0, 0x0101},
    {"down", 0.0, 90.0, 0.0, 5000.0, 0.0, 0},
};

TEST(LayeredDrawing, EveryThreadCountDrawsWhatOneThreadDraws) {
    RenderScene scene;
    BuildRidges(scene);
    for (const View& v : Views) {
        Camera.ViewTransform = ViewFromCamera(v.yaw, v.pitch, v.x, v.height, v.z);
        Shared.HiddenColor = v.hidden;
        ProjectMapCorners();
        Render.DrawOrder = ChooseDrawOrder();
        for (const bool surface : {false, true}) {
            const Drawn one = Draw(scene, surface, 1);
            // Twice each: the second frame splits by the costs of the first.
            for (const int threads : {2, 3, 4, 4, 7, 2}) {
                SCOPED_TRACE(std::string(v.name) + (surface ? " surface, " : " points, ") +
                             std::to_string(threads) + " threads");
                const Drawn many = Draw(scene, surface, threads);
                ASSERT_EQ(many.frame, one.frame);
                EXPECT_EQ(many.drawColor, one.drawColor);
                EXPECT_EQ(many.pointCount, one.pointCount);
                EXPECT_EQ(many.lines, one.lines);
            }
        }
    }
    EndDrawingThreads();
}

// More threads than lines to share: the ranges past the lines are empty.
TEST(LayeredDrawing, SmallGridsWithMoreThreadsThanLines) {
    for (const int n : {2, 3, 5}) {
        RenderScene scene;
        scene.Use(n);
        for (int i = 0; i < n * n; ++i) {
            scene.grid[static_cast<size_t>(i)] = static_cast<uint16_t>(0x2001 + 0x0100 * i);
        }
        Camera.ViewTransform = ViewFromAngles(10.0, 30.0, 0, -10, 200);
        ProjectMapCorners();
        Render.DrawOrder = ChooseDrawOrder();
        for (const bool surface : {false, true}) {
            const Drawn one = Draw(scene, surface, 1);
            const Drawn many = Draw(scene, surface, 6);
            EXPECT_EQ(many.frame, one.frame) << n;
            EXPECT_EQ(many.drawColor, one.drawColor) << n;
            EXPECT_EQ(many.pointCount, one.pointCount) << n;
            EXPECT_EQ(many.lines, one.lines) << n;
        }
    }
    EndDrawingThreads();
}

} // namespace
