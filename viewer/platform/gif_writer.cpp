// Animated GIFs through giflib: one image per frame boundary, each with the
// DAC of its moment as a local colour table, looping for ever.
#include "viewer/platform/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include "viewer/platform/machine.h"
#include "viewer/platform/png_writer.h"

namespace {

GifFileType* Gif = nullptr;
bool GifFailed = false;
int GifDelay = 2; // hundredths of a second per frame

void ToColourMap(const uint8_t* dac, ColorMapObject* map) {
    for (int i = 0; i < 256; ++i) {
        map->Colors[i].Red = ExpandDacLevel(dac[i * 3]);
        map->Colors[i].Green = ExpandDacLevel(dac[i * 3 + 1]);
        map->Colors[i].Blue = ExpandDacLevel(dac[i * 3 + 2]);
    }
}

} // namespace

bool GifOpen(const std::string& path, int32_t fps) {
    // Opened here rather than by giflib, which would make the file readable
    // by its owner only; giflib closes the descriptor.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (descriptor < 0) {
        return false;
    }
    int error = 0;
    Gif = EGifOpenFileHandle(descriptor, &error);
    if (Gif == nullptr) {
        close(descriptor);
        return false;
    }
    GifFailed = false;
    // Most viewers slow down frames shorter than 2/100 s, so that is the least.
    const int32_t rate = fps > 0 ? fps : 60;
    GifDelay = (100 + rate / 2) / rate;
    if (GifDelay < 2) {
        GifDelay = 2;
    }
    EGifSetGifVersion(Gif, true);
    if (EGifPutScreenDesc(Gif, ScreenWidth, ScreenHeight, 8, 0, nullptr) == GIF_ERROR) {
        GifFailed = true;
        return true;
    }
    // The application extension that makes the animation loop.
    static const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(Gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(Gif) == GIF_ERROR) {
        GifFailed = true;
    }
    return true;
}

void GifAddFrame(const uint8_t* pixels, const uint8_t* dac) {
    if (Gif == nullptr || GifFailed) {
        return;
    }
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = GifDelay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) {
        GifFailed = true;
        return;
    }
    ToColourMap(dac, map);
    bool ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
              EGifPutImageDesc(Gif, 0, 0, ScreenWidth, ScreenHeight, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < ScreenHeight; ++y) {
        // giflib takes the row as writable, though it only reads it.
        GifPixelType row[ScreenWidth];
        for (int x = 0; x < ScreenWidth; ++x) {
            row[x] = pixels[y * ScreenWidth + x];
        }
        ok = EGifPutLine(Gif, row, ScreenWidth) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    if (!ok) {
        GifFailed = true;
    }
}

bool GifClose() {
    if (Gif == nullptr) {
        return true;
    }
    int error = 0;
    const bool closed = EGifCloseFile(Gif, &error) != GIF_ERROR;
    Gif = nullptr;
    return closed && !GifFailed;
}
