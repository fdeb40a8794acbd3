// Fuzz target: the palette file and the band colour table built from it. The
// ramps of all base colours must fit in the DAC colours 8..247, whatever the
// file says.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/memory_file.h"
#include "viewer/colour/palette.h"
#include "viewer/terrain/height_bands.h"

namespace {

// The built-in base colours, so that every input starts from them.
uint8_t BuiltInColors[256][3];
int16_t BuiltInCount = 0;
int16_t BuiltInShades = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::memcpy(BuiltInColors, BaseColorTable, sizeof BuiltInColors);
    BuiltInCount = BaseColorCount;
    BuiltInShades = ShadeCount;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memcpy(BaseColorTable, BuiltInColors, sizeof BuiltInColors);
    BaseColorCount = BuiltInCount;
    ShadeCount = BuiltInShades;

    LoadPaletteFile(MemoryFile(data, size));
    if (BaseColorCount < 1 || ShadeCount < 1 || BaseColorCount * ShadeCount > 240) {
        std::abort();
    }
    BuildBandColorTable();
    for (int b = 1; b < 256; ++b) {
        const uint16_t first = BandColorTable[b];
        if ((first & 0xFF) < 8 || (first & 0xFF) + ShadeCount > 248 ||
            (first >> 8) != (first & 0xFF)) {
            std::abort();
        }
    }
    return 0;
}
