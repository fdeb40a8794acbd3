// What the page asks of the program before it starts a run (built only for
// the page, which calls these through the module's exports).
#include "viewer/colour/palette.h"
#include "viewer/terrain/map_loader.h"

// The largest map file the loader can use (the page refuses larger ones
// before it reads them).
extern "C" double WebLargestMapFile() {
    return static_cast<double>(LargestMapFile);
}

// The largest palette file the reader takes more of (the page refuses larger
// ones before it reads them).
extern "C" double WebLargestPaletteFile() {
    return static_cast<double>(LargestPaletteFile);
}
