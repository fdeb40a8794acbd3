// Cross-check probe of the terrain data path: loads one mesh map file and
// any palette files, builds the band tables and the DAC ramps, shades the
// grid for each light direction, and writes every result to a file.
//
//   terrain_probe RESULTS MAPFILE [-p PALETTE]... [-l AZIMUTH ELEVATION]...
//
// Standard output and standard error carry only what the loader, the band
// pass and the console write, so the caller compares them as they stand.
// RESULTS gets one record per line, in the format of terrain_model.py, after
// a first line "dac0 ..." with the DAC as the mode switch left it.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "viewer/colour/palette.h"
#include "viewer/colour/shading.h"
#include "viewer/frame/shared_state.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_targets.h"

namespace {

uint8_t ProbeFrameBlock[65536];

uint64_t Fnv(const uint16_t* words, int32_t count) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int32_t i = 0; i < count; ++i) {
        h ^= words[i] & 0xFF;
        h *= 0x100000001B3ull;
        h ^= words[i] >> 8;
        h *= 0x100000001B3ull;
    }
    return h;
}

void PrintGrid(FILE* out, const char* tag) {
    const int32_t n = Terrain.GridSize;
    for (int32_t r = 0; r < n; ++r) {
        std::fprintf(out, "%s %d %016" PRIx64 "\n", tag, r, Fnv(Terrain.HeightGrid + r * n, n));
    }
}

void PrintDac(FILE* out, const char* tag) {
    const uint8_t* levels = MachineDacLevels();
    std::fprintf(out, "%s", tag);
    for (int i = 0; i < 256; ++i) {
        std::fprintf(out, " %d,%d,%d", levels[3 * i], levels[3 * i + 1], levels[3 * i + 2]);
    }
    std::fprintf(out, "\n");
}

} // namespace

int main(int argc, char** argv) {
    // The vector target of TERRVIEW_SIMD, as terrview takes it.
    std::string why;
    if (!ApplyVectorTargetSwitch(why)) {
        std::fprintf(stderr, "terrain_probe: %s\n", why.c_str());
        return 2;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: terrain_probe RESULTS MAPFILE [-p PALETTE]... [-l AZ EL]...\n");
        return 2;
    }
    std::vector<std::string> palettes;
    std::vector<std::pair<int, int>> lights;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            palettes.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "-l") == 0 && i + 2 < argc) {
            const int az = std::atoi(argv[i + 1]);
            const int el = std::atoi(argv[i + 2]);
            lights.emplace_back(az, el);
            i += 2;
        } else {
            std::fprintf(stderr, "terrain_probe: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        return 2;
    }

    HostResetMachine();
    // The grid block, its base on the first 16-byte boundary after its start.
    std::vector<uint8_t> block(205440, 0xA5);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data());
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(block.data() + (16 - start % 16));

    std::vector<std::string> records;
    char text[64];
    const int16_t loaded = LoadMapFile(argv[2]);
    std::fflush(stdout);
    std::snprintf(text, sizeof text, "load %d", loaded);
    records.emplace_back(text);
    if (loaded == 0) {
        std::string line;
        char number[128];
        std::snprintf(number, sizeof number, "grid %d ns %.17g ew %.17g", Terrain.GridSize,
                      Terrain.MeshSpacingNS, Terrain.MeshSpacingEW);
        records.emplace_back(number);
        NormaliseHeights();
        std::fflush(stdout);
        std::snprintf(number, sizeof number, "range %u", unsigned{Terrain.HeightRange});
        records.emplace_back(number);
        line = "scale";
        for (int b = 0; b < 256; ++b) {
            line += ' ';
            line += std::to_string(Terrain.HeightScaleTable[b]);
        }
        records.emplace_back(line);
    }

    // Records after the loader's; all are written once dac0 is known.
    std::vector<std::string> after;
    for (const std::string& path : palettes) {
        std::snprintf(text, sizeof text, "palette %d", LoadPaletteFile(path.c_str()));
        after.emplace_back(text);
    }
    std::snprintf(text, sizeof text, "colours %d %d", Palette.BaseColorCount, Palette.ShadeCount);
    after.emplace_back(text);

    // The band grid before the mode switch (the switch does not touch it).
    std::vector<uint16_t> bandGrid;
    if (loaded == 0) {
        bandGrid.assign(Terrain.HeightGrid,
                        Terrain.HeightGrid + Terrain.GridSize * Terrain.GridSize);
    }

    RasterTarget raster;
    raster.FrameSegment = ProbeFrameBlock;
    BiosSetVideoMode(0x13);
    PrintDac(out, "dac0");
    InitRaster(raster);
    BuildBandColorTable();
    InitPalette(raster);

    for (const std::string& r : records) {
        std::fprintf(out, "%s\n", r.c_str());
    }
    if (loaded == 0) {
        const int32_t n = Terrain.GridSize;
        for (int32_t r = 0; r < n; ++r) {
            std::fprintf(out, "bands %d %016" PRIx64 "\n", r, Fnv(bandGrid.data() + r * n, n));
        }
    }
    for (const std::string& r : after) {
        std::fprintf(out, "%s\n", r.c_str());
    }
    std::fprintf(out, "bandcolor");
    for (int b = 0; b < 256; ++b) {
        std::fprintf(out, " %04x", unsigned{Palette.BandColorTable[b]});
    }
    std::fprintf(out, "\n");
    PrintDac(out, "dac");
    if (loaded == 0) {
        for (const auto& [az, el] : lights) {
            Shared.LightAzimuth = static_cast<int16_t>(az);
            Shared.LightElevation = static_cast<int16_t>(el);
            ShadeGrid();
            std::fprintf(out, "light %d %d\n", az, el);
            PrintGrid(out, "shade");
        }
    }
    std::fclose(out);
    return 0;
}
