// The surface renderer: cell dispatch to the fills, colour corners, counts
// and the limits of far-off screen coordinates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/render/render_scene.h"
#include "tests/support/vector_targets.h"
#include "viewer/render/point_mode.h"
#include "viewer/render/surface_lines.h"
#include "viewer/render/surface_mode.h"

namespace {

constexpr uint16_t Color9 = 0x0909;

// One point of a projected line.
struct ProjectedVertex {
    int16_t clipCode;
    uint16_t color;
    int16_t screenX;
    int16_t screenY;
};

void Put(ProjectedLine& line, int k, ProjectedVertex v) {
    line.clipCode[k] = v.clipCode;
    line.color[k] = v.color;
    line.screenX[k] = v.screenX;
    line.screenY[k] = v.screenY;
}

ProjectedVertex Get(const ProjectedLine& line, int k) {
    return {line.clipCode[k], line.color[k], line.screenX[k], line.screenY[k]};
}

ProjectedVertex On(int16_t x, int16_t y, uint16_t color = Color9) {
    const int16_t code =
        static_cast<int16_t>(((y < 0 || y > 199) ? 2 : 0) + ((x < 0 || x > 319) ? 1 : 0));
    return {code, color, x, y};
}
// Too near: its stale screen position must not be used.
ProjectedVertex Near(uint16_t color = Color9) {
    return {16, color, 300, 150};
}

// One cell between P = {p0, p1} and Q = {q0, q1}, colour from P[0].
struct CellScene : RenderScene {
    ProjectedLine P;
    ProjectedLine Q;
    void Set(ProjectedVertex p0, ProjectedVertex q0, ProjectedVertex q1, ProjectedVertex p1) {
        Put(P, 0, p0);
        Put(P, 1, p1);
        Put(Q, 0, q0);
        Put(Q, 1, q1);
    }
    void Emit(ProjectedVertex p0, ProjectedVertex q0, ProjectedVertex q1, ProjectedVertex p1) {
        Use(2);
        Render.ColorFromNextLine = 0;
        Render.ColorFromNextPoint = 0;
        Set(p0, q0, q1, p1);
        EmitCellPolygons(raster, P, Q);
    }
};

TEST(EmitCellPolygons, ClipSumChoosesTheFill) {
    CellScene scene;
    // All on screen: the unclipped fill, which leaves out the last pixel of a
    // cell lying on one row.
    scene.Emit(On(10, 50), On(15, 50), On(20, 50), On(12, 50));
    EXPECT_EQ(scene.CountColor(9), 10);
    EXPECT_EQ(scene.Pixel(19, 50), 9);
    EXPECT_EQ(scene.Pixel(20, 50), 0);
    // One corner a pixel off the left edge: the clipped fill, both ends drawn.
    scene.Clear();
    scene.Emit(On(-1, 50), On(15, 50), On(20, 50), On(12, 50));
    EXPECT_EQ(scene.CountColor(9), 21);
    EXPECT_EQ(scene.Pixel(0, 50), 9);
    EXPECT_EQ(scene.Pixel(20, 50), 9);
    // Every corner off in both directions: nothing, though it covers the screen.
    scene.Clear();
    scene.Emit(On(-10, -10), On(400, -10), On(400, 300), On(-10, 300));
    EXPECT_EQ(scene.CountColor(9), 0);
    // Two corners too near: nothing.
    scene.Emit(Near(), On(10, 10), Near(), On(15, 20));
    EXPECT_EQ(scene.CountColor(9), 0);
}

TEST(EmitCellPolygons, OneCornerTooNearLeavesTheTriangleOfTheOthers) {
    // The triangle (10, 10), (20, 10), (15, 20) fills 70 pixels; each case
    // puts its three corners where the remaining vertices of the cell are.
    const ProjectedVertex a = On(10, 10), b = On(20, 10), c = On(15, 20);
    CellScene scene;
    scene.Emit(Near(), a, b, c);
    EXPECT_EQ(scene.CountColor(9), 70);
    scene.Clear();
    scene.Emit(a, Near(), b, c);
    EXPECT_EQ(scene.CountColor(9), 70);
    scene.Clear();
    scene.Emit(a, b, c, Near());
    EXPECT_EQ(scene.CountColor(9), 70);
    scene.Clear();
    scene.Emit(a, b, Near(), c);
    EXPECT_EQ(scene.CountColor(9), 70);
    // With the others off screen the triangle is clipped, not dropped.
    scene.Clear();
    scene.Emit(Near(), On(-50, -50), On(400, -50), On(160, 400));
    EXPECT_GT(scene.CountColor(9), 0);
}

// Cells partly off screen, as quadrilaterals and as triangles (one corner too
// near), lying on one row: one just beyond a side of the window draws
// nothing, one touching it draws its run cut to the window.
TEST(EmitCellPolygons, CellsBeyondTheWindowAreLeftOutButNotOnesTouchingIt) {
    struct Case {
        int16_t x0, x1, y;
        int painted;
    };
    const Case cases[] = {
        {-10, -1, 50, 0},  {-10, 0, 50, 1},   // left
        {320, 330, 50, 0}, {319, 330, 50, 1}, // right
        {-5, 10, -1, 0},   {-5, 10, 0, 11},   // top
        {-5, 10, 200, 0},  {-5, 10, 199, 11}, // bottom
    };
    for (const Case& c : cases) {
        const int16_t middle = static_cast<int16_t>((c.x0 + c.x1) / 2);
        CellScene scene;
        scene.Emit(On(c.x0, c.y), On(middle, c.y), On(c.x1, c.y), On(c.x0, c.y));
        EXPECT_EQ(scene.CountColor(9), c.painted) << c.x0 << ".." << c.x1 << " row " << c.y;
        scene.Clear();
        scene.Emit(Near(), On(c.x0, c.y), On(middle, c.y), On(c.x1, c.y));
        EXPECT_EQ(scene.CountColor(9), c.painted) << c.x0 << ".." << c.x1 << " row " << c.y;
    }
}

TEST(EmitCellPolygons, HiddenColorLeavesNoDataCellsOut) {
    constexpr uint16_t noData = 0x0101;
    for (const int16_t hidden : {int16_t{0x0101}, int16_t{0}}) {
        CellScene scene;
        scene.Use(2);
        Shared.HiddenColor = hidden;
        // A square of 110 pixels, the 70-pixel triangle form and a cell of
        // one pixel, which takes the short way; each sets the colour.
        scene.Set(On(10, 10, noData), On(20, 10, noData), On(20, 20, noData), On(10, 20, noData));
        EmitCellPolygons(scene.raster, scene.P, scene.Q);
        EXPECT_EQ(scene.raster.DrawColor, noData);
        EXPECT_EQ(scene.CountColor(1), hidden == 0 ? 110 : 0);
        scene.Clear();
        scene.Set(Near(noData), On(10, 10, noData), On(20, 10, noData), On(15, 20, noData));
        EmitCellPolygons(scene.raster, scene.P, scene.Q);
        EXPECT_EQ(scene.CountColor(1), hidden == 0 ? 70 : 0);
        scene.Clear();
        scene.raster.DrawColor = 0;
        scene.Set(On(10, 10, noData), On(11, 10, noData), On(11, 11, noData), On(10, 11, noData));
        EmitCellPolygons(scene.raster, scene.P, scene.Q);
        EXPECT_EQ(scene.raster.DrawColor, noData);
        EXPECT_EQ(scene.CountColor(1), hidden == 0 ? 1 : 0);
    }
}

// A top-down view of a 4 x 4 map whose cells all lie on the screen.
struct TopDownScene : RenderScene {
    static constexpr int n = 4;
    void Build() {
        Use(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                Cell(i, j) = static_cast<uint16_t>((0x10 + 4 * i + j) << 8);
            }
        }
        Camera.ViewTransform = ViewFromAngles(0.0, 90.0, 0, 0, 400);
    }
    // The pixel at the centre of cell (i, j): q = 220 / 400, y scaled by 5/6.
    uint8_t CellCentre(int i, int j) const {
        const double step = 50.0 * n / (n - 1);
        const double x = -25.0 * n + (j + 0.5) * step;
        const double z = 25.0 * n - (i + 0.5) * step;
        return Pixel(160 + static_cast<int>(x * 0.55), 100 - static_cast<int>(z * 0.55 * 5 / 6));
    }
};

TEST(DrawSurface, CellTakesTheColorOfItsFirstRowAndColumnInEveryOrder) {
    TopDownScene scene;
    for (int16_t order = 0; order < 8; ++order) {
        scene.Build();
        Render.DrawOrder = order;
        DrawSurface(scene.raster, scene.rows);
        for (int i = 0; i < TopDownScene::n - 1; ++i) {
            for (int j = 0; j < TopDownScene::n - 1; ++j) {
                EXPECT_EQ(scene.CellCentre(i, j), 0x10 + 4 * i + j)
                    << "order " << order << " cell " << i << "," << j;
            }
        }
    }
}

TEST(DrawSurface, PointCountSkipsTheFirstLine) {
    for (const int n : {2, 320}) {
        RenderScene scene;
        scene.Use(n);
        Camera.ViewTransform = ViewFromAngles(200.0, 14.0, 0, -2000, 6000);
        Render.DrawOrder = 5;
        Shared.PointCount = 0;
        DrawSurface(scene.raster, scene.rows);
        EXPECT_EQ(Shared.PointCount, n * (n - 1));
    }
}

// Point (0, 0) of a two-point map at view (x, y, d), with F = 800; order 1
// projects row 0 into row A (point (0, 0) first) and row 1 into row B.
ProjectedVertex SurfaceVertexAt(int16_t x, int16_t y, int16_t d) {
    RenderScene scene;
    scene.Use(2);
    Camera.FocalLength = 800;
    Camera.ViewTransform = IdentityView(Wrap16(x + 50), y, Wrap16(d - 50));
    Render.DrawOrder = 1;
    DrawSurface(scene.raster, scene.rows);
    return Get(scene.rows.VertexRowA, 0);
}

TEST(DrawSurface, FarOffCoordinatesSaturateOnTheirOwnSide) {
    struct Case {
        int16_t x, y, d;
        int16_t clipCode, screenX, screenY;
    };
    const Case cases[] = {
        // Nearer than F: up to F * F / 16 = 40,000 from the centre.
        {799, 0, 16, 1, 16000, 100},
        {-800, 0, 16, 1, -16000, 100},
        {0, 799, 16, 2, 160, -16000},
        {0, -800, 16, 2, 160, 16000},
        {-800, 799, 16, 3, -16000, -16000},
        // At depth F a column of 32,860 would wrap to the left in 16 bits.
        {32700, 0, 800, 1, 16000, 100},
        {-32700, -32000, 800, 3, -16000, 16000},
        // Values within the limit are exact.
        {0, 0, 800, 0, 160, 100},
        {15840, 0, 800, 1, 16000, 100},
    };
    for (const Case& c : cases) {
        const ProjectedVertex v = SurfaceVertexAt(c.x, c.y, c.d);
        EXPECT_EQ(v.clipCode, c.clipCode) << c.x << " " << c.y << " " << c.d;
        EXPECT_EQ(v.screenX, c.screenX) << c.x << " " << c.y << " " << c.d;
        EXPECT_EQ(v.screenY, c.screenY) << c.x << " " << c.y << " " << c.d;
    }
}

// Flying low towards a bumpy map from just outside its edge, in every
// direction: the last lines walked, which stay in the vertex rows, come too
// near and project far off the screen. Every vertex keeps a clip code
// that matches its limited coordinates, and the fills get only those.
TEST(DrawSurface, LowFlightKeepsVerticesWithinLimits) {
    RenderScene scene;
    const int n = 40;
    scene.Use(n);
    for (int b = 1; b < 256; ++b) {
        Terrain.HeightScaleTable[b] = static_cast<int16_t>(b * 4);
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int band = 1 + (i * 7 + j * 13) % 40;
            scene.Cell(i, j) = static_cast<uint16_t>(((8 + (i + j) % 200) << 8) | band);
        }
    }
    int offScreen = 0;
    int tooNear = 0;
    int saturated = 0;
    for (const int16_t focal : {int16_t{220}, int16_t{800}}) {
        for (int yaw = 0; yaw < 360; yaw += 15) {
            for (const double pitch : {-10.0, 5.0, 40.0}) {
                Camera.FocalLength = focal;
                const double a = yaw * 3.14159265358979323846 / 180.0;
                Camera.ViewTransform =
                    ViewFromCamera(yaw, pitch, -1030.0 * std::sin(a), 40.0, -1030.0 * std::cos(a));
                ProjectMapCorners();
                Render.DrawOrder = ChooseDrawOrder();
                DrawSurface(scene.raster, scene.rows);
                DrawPoints(scene.raster);
                for (const ProjectedLine* line : {&scene.rows.VertexRowA, &scene.rows.VertexRowB}) {
                    for (int k = 0; k < n; ++k) {
                        const ProjectedVertex v = Get(*line, k);
                        if (v.clipCode == 16) {
                            ++tooNear;
                            continue;
                        }
                        ASSERT_GE(v.screenX, -ScreenLimit);
                        ASSERT_LE(v.screenX, ScreenLimit);
                        ASSERT_GE(v.screenY, -ScreenLimit);
                        ASSERT_LE(v.screenY, ScreenLimit);
                        ASSERT_EQ(v.clipCode, On(v.screenX, v.screenY).clipCode);
                        offScreen += v.clipCode != 0 ? 1 : 0;
                        saturated += (std::abs(v.screenX) == ScreenLimit ||
                                      std::abs(v.screenY) == ScreenLimit)
                                         ? 1
                                         : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(offScreen, 0);
    EXPECT_GT(tooNear, 0);
    EXPECT_GT(saturated, 0);
}

class CellsThatMayShowTest : public OnVectorTargets<> {};
INSTANTIATE_VECTOR_TARGETS(CellsThatMayShowTest);

// The span and the last cell that sets the draw colour as the plain
// reference finds them, for lines of sides at random, of runs of one side
// or none, of every length up to the longest (the vectors' ends and lines
// longer than 127 cells among them).
TEST_P(CellsThatMayShowTest, FindsWhatThePlainReferenceFinds) {
    SurfaceLineViews P;
    SurfaceLineViews Q;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const uint8_t every = BeyondEverySide;
    const uint8_t sides[] = {0, BeyondLeft, BeyondRight, BeyondTop, BeyondLeft | BeyondTop, every};
    for (int cells : {1, 2, 15, 16, 31, 32, 33, 63, 64, 65, 127, 128, 200, 319}) {
        for (int round = 0; round < 40; ++round) {
            // Long runs of one side with a few others in them, so that the
            // spans are short, long or empty.
            const uint8_t run = sides[next() % 6];
            for (int k = 0; k < BeyondEntries; ++k) {
                const bool past = k > cells;
                P.beyond[k] = past ? every : next() % 16 == 0 ? sides[next() % 6] : run;
                Q.beyond[k] = past ? every : next() % 16 == 0 ? sides[next() % 6] : run;
            }
            const CellSpan want = CellsThatMayShowPlain(P, Q, cells);
            const CellSpan got = CellsThatMayShow(P, Q, cells);
            ASSERT_EQ(got.first, want.first) << cells << " cells, round " << round;
            ASSERT_EQ(got.end, want.end) << cells << " cells, round " << round;
            ASSERT_EQ(got.lastColor, want.lastColor) << cells << " cells, round " << round;
        }
    }
}

} // namespace
