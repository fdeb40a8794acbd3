// Timing of the two renderers on a 320 x 320 map of rolling hills, from a few
// camera positions, with one thread and with several, and of their floors
// (floors.h), built for the vector target of TERRVIEW_SIMD as the renderers
// are. Reports frames per second and the time per grid point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/floors.h"
#include "tests/render/render_scene.h"
#include "viewer/raster/polygon_fill.h"
#include "viewer/render/point_mode.h"
#include "viewer/render/surface_lines.h"
#include "viewer/render/surface_mode.h"
#include "viewer/vector_targets.h"

namespace {

constexpr int MapSize = 320;

// Bands 1..254 over hills, colours from a ramp of eight shades per base colour
// with the shade taken from the east-west slope, and a patch without data.
void BuildHills(RenderScene& scene) {
    scene.Use(MapSize);
    for (int b = 1; b < 256; ++b) {
        Terrain.HeightScaleTable[b] = static_cast<int16_t>((b - 1) * 2540 / 2560);
    }
    auto band = [](int i, int j) {
        const double h = std::sin(i * 0.045) * std::cos(j * 0.035) + 0.5 * std::sin((i + j) * 0.02);
        return 1 + static_cast<int>((h + 1.5) / 3.0 * 253.0);
    };
    for (int i = 0; i < MapSize; ++i) {
        for (int j = 0; j < MapSize; ++j) {
            const int b = band(i, j);
            const int slope = band(i, j + 1) - b;
            const int shade = std::clamp(4 + slope, 0, 7);
            const int color = 8 + (b * 30 / 256) * 8 + shade;
            const bool noData = i > 280 && j < 40;
            scene.Cell(i, j) = noData ? 0x0100 : static_cast<uint16_t>((color << 8) | b);
        }
    }
}

struct CameraPlace {
    const char* name;
    double yaw, pitch, x, height, z;
};
const CameraPlace Cameras[] = {
    {"start", 0.0, 14.0, 0.0, 2000.0, -6000.0},
    {"overview", 30.0, 35.0, -4000.0, 9000.0, -14000.0},
    {"low_flight", 45.0, 5.0, 1000.0, 600.0, -3000.0},
    {"straight_down", 0.0, 90.0, 0.0, 9000.0, 0.0},
    // Looking along the rows, so that each line of the walk runs across them
    // (point mode only).
    {"side", 90.0, 14.0, -6000.0, 2000.0, 0.0},
};

void DrawScenePoints(RenderScene& scene) {
    DrawPoints(scene.raster);
}

void DrawSceneSurface(RenderScene& scene) {
    DrawSurface(scene.raster, scene.rows);
}

// The line projection alone, every line of the walk.
void ProjectSceneLines(RenderScene&) {
    LineWalk w = BeginWalk(PointNearLimit);
    LineProjection line;
    for (int32_t i = 0; i < w.n; ++i) {
        ProjectNextLine(w, line);
        benchmark::DoNotOptimize(line.row[0]);
    }
}

template <void (*Draw)(RenderScene&)> void TimeRenderer(benchmark::State& state) {
    RenderScene scene;
    BuildHills(scene);
    const CameraPlace& c = Cameras[state.range(0)];
    // The second argument, when given, is the number of threads that draw.
    Render.DrawThreads = static_cast<int16_t>(state.range(1));
    Camera.ViewTransform = ViewFromCamera(c.yaw, c.pitch, c.x, c.height, c.z);
    ProjectMapCorners();
    Render.DrawOrder = ChooseDrawOrder();
    SmallCellPatterns(); // built once, before the timing
    for (auto _ : state) {
        Shared.PointCount = 0;
        Draw(scene);
        benchmark::DoNotOptimize(scene.frame.data());
        benchmark::ClobberMemory();
    }
    Render.DrawThreads = 1;
    state.SetLabel(c.name);
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_point"] =
        benchmark::Counter(MapSize * MapSize, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

// The floor of point mode (floors.h), over as many points as a 320 x 320 map,
// built for the vector target chosen.
void TimeBareDivideStore(benchmark::State& state) {
    std::vector<uint8_t> frame(65536, 0);
    for (auto _ : state) {
        BareDivideStore(frame.data(), MapSize * MapSize);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_point"] =
        benchmark::Counter(MapSize * MapSize, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

// The floor of surface mode in a view (floors.h): the points of its walk
// projected on screen (clip code 0), and the pixels its frame covers, found
// by drawing it once with a coverage mask.
void TimeSurfaceFloor(benchmark::State& state) {
    RenderScene scene;
    BuildHills(scene);
    const CameraPlace& c = Cameras[state.range(0)];
    Camera.ViewTransform = ViewFromCamera(c.yaw, c.pitch, c.x, c.height, c.z);
    ProjectMapCorners();
    Render.DrawOrder = ChooseDrawOrder();
    std::vector<uint8_t> coverage(65536 + 320, 0);
    scene.raster.CoverageSegment = coverage.data();
    DrawSurface(scene.raster, scene.rows);
    scene.raster.CoverageSegment = nullptr;
    std::vector<CoveredRun> runs;
    for (int32_t y = 0; y < 200; ++y) {
        const int32_t row = scene.raster.RowOffsetTable[y];
        for (int32_t x = 0; x < 320; ++x) {
            if (coverage[static_cast<size_t>(row + x)] == 0) {
                continue;
            }
            if (!runs.empty() && runs.back().at + runs.back().length == row + x) {
                ++runs.back().length;
            } else {
                runs.push_back({row + x, 1});
            }
        }
    }
    LineWalk w = BeginWalk(SurfaceNearLimit);
    ProjectedLine line;
    int32_t points = 0;
    for (int32_t i = 0; i < w.n; ++i) {
        ProjectSurfaceLine(w, line);
        MoveWalk(w, 1);
        for (int32_t k = 0; k < w.n; ++k) {
            points += line.clipCode[k] == 0 ? 1 : 0;
        }
    }
    for (auto _ : state) {
        SurfaceFloor(scene.frame.data(), points, runs);
        benchmark::DoNotOptimize(scene.frame.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.name);
    state.counters["points"] = points;
    state.counters["covered"] =
        static_cast<double>(std::count(coverage.begin(), coverage.end(), uint8_t{0xFF}));
}

BENCHMARK(TimeBareDivideStore)->Name("BareDivideStore")->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeSurfaceFloor)->Name("SurfaceFloor")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeRenderer<DrawScenePoints>)
    ->Name("DrawPoints")
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeRenderer<ProjectSceneLines>)
    ->Name("ProjectLines")
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeRenderer<DrawSceneSurface>)
    ->Name("DrawSurface")
    ->ArgsProduct({{0, 1, 2, 3}, {1}})
    ->Unit(benchmark::kMicrosecond);
// Thread scaling, by the wall clock: every view with 1 to 4 threads.
BENCHMARK(TimeRenderer<DrawSceneSurface>)
    ->Name("DrawSurfaceThreads")
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeRenderer<DrawScenePoints>)
    ->Name("DrawPointsThreads")
    ->ArgsProduct({{0, 2}, {1, 2, 3, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmarks run on the vector target of TERRVIEW_SIMD, as terrview does.
int main(int argc, char** argv) {
    std::string why;
    if (!ApplyVectorTargetSwitch(why)) {
        std::fprintf(stderr, "terrview_bench: %s\n", why.c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
