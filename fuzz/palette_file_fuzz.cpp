// Fuzz target: the palette file and the band colour table built from it. The
// ramps of all base colours must fit in the DAC colours 8..247, whatever the
// file says, and the file with CR LF line ends must read alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/line_ends.h"
#include "fuzz/memory_file.h"
#include "viewer/colour/palette.h"

namespace {

// The base colours as the palette file leaves them.
struct BaseColors {
    uint8_t table[256][3];
    int16_t count;
    int16_t shades;
};

void Keep(BaseColors& colors) {
    std::memcpy(colors.table, Palette.BaseColorTable, sizeof colors.table);
    colors.count = Palette.BaseColorCount;
    colors.shades = Palette.ShadeCount;
}

// The built-in base colours and layout.
void Restore() {
    Palette = {};
}

bool Same(const BaseColors& a, const BaseColors& b) {
    return std::memcmp(a.table, b.table, sizeof a.table) == 0 && a.count == b.count &&
           a.shades == b.shades;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string crlf = WithCrLf(data, size);
    Restore();
    const int16_t crlfStatus =
        LoadPaletteFile(MemoryFile(reinterpret_cast<const uint8_t*>(crlf.data()), crlf.size()));
    BaseColors crlfColors;
    Keep(crlfColors);

    Restore();
    const int16_t status = LoadPaletteFile(MemoryFile(data, size));
    BaseColors colors;
    Keep(colors);
    if (status != crlfStatus || !Same(colors, crlfColors)) {
        std::abort();
    }

    if (Palette.BaseColorCount < 1 || Palette.ShadeCount < 1 ||
        Palette.BaseColorCount * Palette.ShadeCount > 240) {
        std::abort();
    }
    BuildBandColorTable();
    for (int b = 1; b < 256; ++b) {
        const uint16_t first = Palette.BandColorTable[b];
        if ((first & 0xFF) < 8 || (first & 0xFF) + Palette.ShadeCount > 248 ||
            (first >> 8) != (first & 0xFF)) {
            std::abort();
        }
    }
    return 0;
}
