// Start-up work on the 801 x 801 map of the test-file generators: loading,
// the band pass and the shading, against its yardstick, reading the file's
// bytes once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_maps.h"
#include "viewer/colour/palette.h"
#include "viewer/colour/shading.h"
#include "viewer/frame/program.h"
#include "viewer/pc/mapped_file.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

namespace {

const std::string& MapPath() {
    static const std::string path =
        WriteFile(std::string(TEST_WORK_DIR) + "/bench-801.sem", MeshMapText(RidgeMap801()));
    return path;
}

// The loader's progress text goes to the two console streams; while timing,
// both are sent to /dev/null.
struct QuietConsole {
    int saved[2];
    QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        for (int s = 0; s < 2; ++s) {
            saved[s] = dup(s + 1);
            dup2(null, s + 1);
        }
        close(null);
    }
    ~QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int s = 0; s < 2; ++s) {
            dup2(saved[s], s + 1);
            close(saved[s]);
        }
    }
};

void LoadBandsShade801(benchmark::State& state) {
    std::vector<uint8_t> block(GridBlockSize + 16);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data());
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block.data() + (16 - (start & 15)));
    const std::string& path = MapPath();
    QuietConsole quiet;
    for (auto _ : state) {
        if (LoadMapFile(path.c_str()) != 0) {
            state.SkipWithError("the map does not load");
            break;
        }
        NormaliseHeights();
        BuildBandColorTable();
        ShadeGrid();
        benchmark::DoNotOptimize(Terrain.HeightGrid[0]);
        benchmark::ClobberMemory();
    }
}

// The shading alone, of the map loaded and banded once: a new pass each
// time, as after a change of the light.
void Shade801(benchmark::State& state) {
    std::vector<uint8_t> block(GridBlockSize + 16);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data());
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block.data() + (16 - (start & 15)));
    QuietConsole quiet;
    if (LoadMapFile(MapPath().c_str()) != 0) {
        state.SkipWithError("the map does not load");
        return;
    }
    NormaliseHeights();
    BuildBandColorTable();
    for (auto _ : state) {
        ShadeGrid();
        benchmark::DoNotOptimize(Terrain.HeightGrid[0]);
        benchmark::ClobberMemory();
    }
}

// The loading alone, without the band pass and the shading.
void Load801(benchmark::State& state) {
    std::vector<uint8_t> block(GridBlockSize + 16);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data());
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block.data() + (16 - (start & 15)));
    QuietConsole quiet;
    for (auto _ : state) {
        if (LoadMapFile(MapPath().c_str()) != 0) {
            state.SkipWithError("the map does not load");
            break;
        }
        benchmark::DoNotOptimize(Terrain.HeightGrid[0]);
        benchmark::ClobberMemory();
    }
}

// The yardstick: open the file and read all its bytes once.
void ReadFileBytes801(benchmark::State& state) {
    const std::string& path = MapPath();
    std::vector<char> bytes(1 << 16);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t total = 0;
        for (size_t got; (got = std::fread(bytes.data(), 1, bytes.size(), file)) > 0;) {
            total += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
}

// Not a yardstick, a floor: map the file, as the loader does, and find every
// line end, which any loader must do before it can tell one row from the next.
void MapFileLineEnds801(benchmark::State& state) {
    const std::string& path = MapPath();
    for (auto _ : state) {
        MappedFile file;
        if (!MapFile(path.c_str(), file)) {
            state.SkipWithError("the map cannot be mapped");
            break;
        }
        size_t lines = 0;
        for (const char* at = file.bytes; at != nullptr; ++lines) {
            at = static_cast<const char*>(
                std::memchr(at, '\n', static_cast<size_t>(file.bytes + file.size - at)));
            at = at != nullptr ? at + 1 : nullptr;
        }
        UnmapFile(file);
        benchmark::DoNotOptimize(lines);
    }
}

BENCHMARK(LoadBandsShade801)->Unit(benchmark::kMicrosecond);
BENCHMARK(Shade801)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load801)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFileBytes801)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapFileLineEnds801)->Unit(benchmark::kMicrosecond);

} // namespace
