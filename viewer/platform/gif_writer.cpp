// Animated GIFs through giflib: one image per frame boundary, each with the
// DAC of its moment as a local colour table, looping for ever.
#include "viewer/platform/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

#include "viewer/platform/machine.h"
#include "viewer/platform/output_file.h"
#include "viewer/platform/png_writer.h"

namespace {

GifFileType* Gif = nullptr;
OutputFile GifFile;
bool GifFailed = false;
int GifError = 0; // errno of the first failed write
int GifDelay = 2; // hundredths of a second per frame

// A write failed: no more frames are written, and the first error is kept.
void Fail() {
    if (!GifFailed) {
        GifError = errno != 0 ? errno : EIO;
    }
    GifFailed = true;
}

void ToColourMap(const uint8_t* dac, ColorMapObject* map) {
    for (int i = 0; i < 256; ++i) {
        map->Colors[i].Red = ExpandDacLevel(dac[i * 3]);
        map->Colors[i].Green = ExpandDacLevel(dac[i * 3 + 1]);
        map->Colors[i].Blue = ExpandDacLevel(dac[i * 3 + 2]);
    }
}

} // namespace

bool GifOpen(const std::string& path, int32_t fps, std::string& reason) {
    // Opened as an output file rather than by giflib, which would make the
    // file readable by its owner only; giflib closes the descriptor.
    if (!OutputBegin(path, GifFile, reason)) {
        return false;
    }
    int error = 0;
    Gif = EGifOpenFileHandle(GifFile.descriptor, &error);
    if (Gif == nullptr) {
        reason = GifErrorString(error);
        OutputAbandon(GifFile);
        return false;
    }
    GifFile.descriptor = -1;
    GifFailed = false;
    GifError = 0;
    // Most viewers slow down frames shorter than 2/100 s, so that is the least.
    const int32_t rate = fps > 0 ? fps : 60;
    GifDelay = (100 + rate / 2) / rate;
    if (GifDelay < 2) {
        GifDelay = 2;
    }
    EGifSetGifVersion(Gif, true);
    if (EGifPutScreenDesc(Gif, ScreenWidth, ScreenHeight, 8, 0, nullptr) == GIF_ERROR) {
        Fail();
        return true;
    }
    // The application extension that makes the animation loop.
    static const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(Gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(Gif) == GIF_ERROR) {
        Fail();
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
        Fail();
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
        Fail();
    }
}

bool GifClose(std::string& reason) {
    if (Gif == nullptr) {
        return true;
    }
    int error = 0;
    errno = 0;
    const bool closed = EGifCloseFile(Gif, &error) != GIF_ERROR;
    Gif = nullptr;
    if (!closed) {
        Fail();
    }
    if (GifFailed) {
        reason = std::strerror(GifError);
        OutputAbandon(GifFile);
        return false;
    }
    return OutputCommit(GifFile, reason);
}

void GifAbandon() {
    if (Gif != nullptr) {
        int error = 0;
        EGifCloseFile(Gif, &error);
        Gif = nullptr;
    }
    OutputAbandon(GifFile);
}
