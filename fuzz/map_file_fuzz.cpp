// Fuzz target: the mesh map loader and the band pass, as start-up runs them.
// A loaded map must leave a grid the renderer can walk: 80..320 rows, a
// positive north-south spacing, bands 0..254 and a rising height table. The
// file with CR LF line ends must load alike, and so must the file read as a
// stream from a pipe instead of mapped into memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/line_ends.h"
#include "fuzz/memory_file.h"
#include "viewer/frame/program.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

namespace {

constexpr size_t LoadingCells = LoadingStride * LoadingStride;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh block each time, laid out as start-up lays it out, so that the
    // address sanitizer sees every write beyond it.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(GridBlockSize));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block + (16 - (start & 15)));

    const int16_t status = LoadMapFile(MemoryFile(data, size));
    const int16_t gridSize = Terrain.GridSize;
    const double spacingNS = Terrain.MeshSpacingNS;
    const double spacingEW = Terrain.MeshSpacingEW;
    const std::vector<uint16_t> cells(Terrain.HeightGrid, Terrain.HeightGrid + LoadingCells);

    const char* pipe = PipeFile(data, size);
    if (pipe != nullptr &&
        (LoadMapFile(pipe) != status ||
         (status == 0 && (Terrain.GridSize != gridSize || Terrain.MeshSpacingNS != spacingNS ||
                          Terrain.MeshSpacingEW != spacingEW ||
                          std::memcmp(Terrain.HeightGrid, cells.data(), LoadingCells * 2) != 0)))) {
        std::abort();
    }

    const std::string crlf = WithCrLf(data, size);
    if (LoadMapFile(MemoryFile(reinterpret_cast<const uint8_t*>(crlf.data()), crlf.size())) !=
            status ||
        (status == 0 && (Terrain.GridSize != gridSize || Terrain.MeshSpacingNS != spacingNS ||
                         Terrain.MeshSpacingEW != spacingEW ||
                         std::memcmp(Terrain.HeightGrid, cells.data(), LoadingCells * 2) != 0))) {
        std::abort();
    }

    if (status == 0) {
        if (Terrain.GridSize < 80 || Terrain.GridSize > 320 || !(Terrain.MeshSpacingNS > 0.0)) {
            std::abort();
        }
        NormaliseHeights();
        for (int32_t i = 0; i < Terrain.GridSize * Terrain.GridSize; ++i) {
            if ((Terrain.HeightGrid[i] & 0xFF) > 254) {
                std::abort();
            }
        }
        for (int b = 1; b < 256; ++b) {
            if (Terrain.HeightScaleTable[b] < Terrain.HeightScaleTable[b - 1]) {
                std::abort();
            }
        }
    }

    std::free(block);
    Terrain.HeightGrid = nullptr;
    return 0;
}
