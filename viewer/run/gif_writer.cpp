// Animated GIFs through giflib, looping for ever: one image per frame
// boundary. The first frame's DAC is the global colour table; a frame whose
// DAC differs from it carries its own as a local table. After the first, each
// frame stores only the rectangle that changed since the frame before, and in
// it the pixels that did not change are transparent when that encodes
// smaller; a frame that changed nothing is one transparent pixel.
#include "viewer/run/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/output_file.h"
#include "viewer/pc/machine.h"

namespace {

constexpr int PixelCount = ScreenWidth * ScreenHeight;
constexpr int DacSize = 256 * 3;

// The GIF being written; a new one starts from these values (GifOpen).
struct GifWriterState {
    GifFileType* Gif = nullptr;
    OutputFile GifFile;
    bool GifFailed = false;
    int GifError = 0;        // errno of the first failed write
    int GifDelay = 2;        // hundredths of a second per frame
    bool GifStarted = false; // the screen descriptor (with the global table) is written
    uint8_t GlobalDac[DacSize] = {};
    uint8_t PreviousPixels[PixelCount] = {}; // the picture the last frame left
    uint8_t PreviousDac[DacSize] = {};
};

GifWriterState Writer;

// A write failed: no more frames are written, and the first error is kept.
void Fail() {
    if (!Writer.GifFailed) {
        Writer.GifError = errno != 0 ? errno : EIO;
    }
    Writer.GifFailed = true;
}

// A colour table of the DAC's 256 colours; nullptr when there is no memory.
ColorMapObject* ColorMap(const uint8_t* dac) {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; map != nullptr && i < 256; ++i) {
        map->Colors[i].Red = ExpandDacLevel(dac[i * 3]);
        map->Colors[i].Green = ExpandDacLevel(dac[i * 3 + 1]);
        map->Colors[i].Blue = ExpandDacLevel(dac[i * 3 + 2]);
    }
    return map;
}

// The screen descriptor with the global colour table, and the application
// extension that makes the animation loop.
bool PutHeader(const uint8_t* dac) {
    ColorMapObject* map = dac != nullptr ? ColorMap(dac) : nullptr;
    if (dac != nullptr && map == nullptr) {
        return false;
    }
    const bool described =
        EGifPutScreenDesc(Writer.Gif, ScreenWidth, ScreenHeight, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    static const GifByteType loop[3] = {1, 0, 0};
    return described &&
           EGifPutExtensionLeader(Writer.Gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(Writer.Gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
           EGifPutExtensionBlock(Writer.Gif, 3, loop) != GIF_ERROR &&
           EGifPutExtensionTrailer(Writer.Gif) != GIF_ERROR;
}

struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0; // 0: nothing changed
    int height = 0;
};

// Where the picture shown changes: a pixel of another colour index, or of an
// index whose colour the DAC changed.
Rectangle ChangedRectangle(const uint8_t* pixels, const bool* colorChanged) {
    int left = ScreenWidth;
    int right = -1;
    int top = ScreenHeight;
    int bottom = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* row = pixels + y * ScreenWidth;
        const uint8_t* before = Writer.PreviousPixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) {
            if (row[x] != before[x] || colorChanged[row[x]]) {
                left = x < left ? x : left;
                right = x > right ? x : right;
                top = y < top ? y : top;
                bottom = y;
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// A colour index no changed pixel of the rectangle takes, to stand for the
// unchanged ones; -1 when every index is taken.
int UnusedIndex(const uint8_t* pixels, const bool* colorChanged, const Rectangle& area) {
    bool used[256] = {};
    for (int y = area.top; y < area.top + area.height; ++y) {
        for (int x = area.left; x < area.left + area.width; ++x) {
            const int i = y * ScreenWidth + x;
            if (pixels[i] != Writer.PreviousPixels[i] || colorChanged[pixels[i]]) {
                used[pixels[i]] = true;
            }
        }
    }
    for (int index = 0; index < 256; ++index) {
        if (!used[index]) {
            return index;
        }
    }
    return -1;
}

bool PutImage(GifFileType* gif, const uint8_t* pixels, const uint8_t* dac, const bool* colorChanged,
              Rectangle area, int transparent) {
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = Writer.GifDelay;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* local = nullptr;
    if (std::memcmp(dac, Writer.GlobalDac, DacSize) != 0) {
        local = ColorMap(dac);
        if (local == nullptr) {
            return false;
        }
    }
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
              EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, local) !=
                  GIF_ERROR;
    GifFreeMapObject(local);
    for (int y = area.top; ok && y < area.top + area.height; ++y) {
        GifPixelType row[ScreenWidth];
        for (int x = 0; x < area.width; ++x) {
            const int i = y * ScreenWidth + area.left + x;
            const bool same = pixels[i] == Writer.PreviousPixels[i] && !colorChanged[pixels[i]];
            row[x] = transparent >= 0 && same ? static_cast<GifPixelType>(transparent) : pixels[i];
        }
        ok = EGifPutLine(gif, row, area.width) != GIF_ERROR;
    }
    // giflib keeps a copy of the local table until the next image, and loses
    // it when that image has none: free it once this image is written.
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
    return ok;
}

int CountBytes(GifFileType* gif, const GifByteType*, int length) {
    *static_cast<size_t*>(gif->UserData) += static_cast<size_t>(length);
    return length;
}

// The bytes the image would take in the file, by a trial encoding that only
// counts them; SIZE_MAX when it fails.
size_t EncodedSize(const uint8_t* pixels, const uint8_t* dac, const bool* colorChanged,
                   Rectangle area, int transparent) {
    size_t count = 0;
    int error = 0;
    GifFileType* trial = EGifOpen(&count, CountBytes, &error);
    if (trial == nullptr) {
        return SIZE_MAX;
    }
    ColorMapObject* global = ColorMap(Writer.GlobalDac);
    bool ok = global != nullptr &&
              EGifPutScreenDesc(trial, ScreenWidth, ScreenHeight, 8, 0, global) != GIF_ERROR &&
              PutImage(trial, pixels, dac, colorChanged, area, transparent);
    GifFreeMapObject(global);
    ok = EGifCloseFile(trial, &error) != GIF_ERROR && ok;
    return ok ? count : SIZE_MAX;
}

} // namespace

bool GifOpen(const std::string& path, int32_t fps, std::string& reason) {
    // Opened as an output file rather than by giflib, which would make the
    // file readable by its owner only; giflib closes the descriptor.
    Writer = {};
    if (!OutputBegin(path, Writer.GifFile, reason)) {
        return false;
    }
    int error = 0;
    Writer.Gif = EGifOpenFileHandle(Writer.GifFile.descriptor, &error);
    if (Writer.Gif == nullptr) {
        reason = GifErrorString(error);
        OutputAbandon(Writer.GifFile);
        return false;
    }
    Writer.GifFile.descriptor = -1;
    // Most viewers slow down frames shorter than 2/100 s, so that is the least.
    const int32_t rate = fps > 0 ? fps : 60;
    Writer.GifDelay = (100 + rate / 2) / rate;
    if (Writer.GifDelay < 2) {
        Writer.GifDelay = 2;
    }
    EGifSetGifVersion(Writer.Gif, true);
    return true;
}

void GifAddFrame(const uint8_t* pixels, const uint8_t* dac) {
    if (Writer.Gif == nullptr || Writer.GifFailed) {
        return;
    }
    bool colorChanged[256];
    std::fill(colorChanged, colorChanged + 256, true);
    Rectangle area;
    int transparent = NO_TRANSPARENT_COLOR;
    if (!Writer.GifStarted) {
        std::memcpy(Writer.GlobalDac, dac, DacSize);
        if (!PutHeader(dac)) {
            Fail();
            return;
        }
        Writer.GifStarted = true;
        area = {0, 0, ScreenWidth, ScreenHeight};
    } else {
        for (int i = 0; i < 256; ++i) {
            colorChanged[i] = std::memcmp(dac + i * 3, Writer.PreviousDac + i * 3, 3) != 0;
        }
        area = ChangedRectangle(pixels, colorChanged);
        if (area.width == 0) {
            area = {0, 0, 1, 1};
        }
        // Transparency pays where few pixels of the rectangle stay as they
        // were; where most change, the unchanged ones scattered among them
        // only break up the strings. The smaller encoding is written.
        transparent = UnusedIndex(pixels, colorChanged, area);
        if (transparent >= 0 && EncodedSize(pixels, dac, colorChanged, area, -1) <
                                    EncodedSize(pixels, dac, colorChanged, area, transparent)) {
            transparent = NO_TRANSPARENT_COLOR;
        }
    }
    if (!PutImage(Writer.Gif, pixels, dac, colorChanged, area, transparent)) {
        Fail();
        return;
    }
    std::memcpy(Writer.PreviousPixels, pixels, PixelCount);
    std::memcpy(Writer.PreviousDac, dac, DacSize);
}

bool GifClose(std::string& reason) {
    if (Writer.Gif == nullptr) {
        return true;
    }
    // A run without frames still makes a well-formed file.
    if (!Writer.GifStarted && !Writer.GifFailed && !PutHeader(nullptr)) {
        Fail();
    }
    int error = 0;
    errno = 0;
    const bool closed = EGifCloseFile(Writer.Gif, &error) != GIF_ERROR;
    Writer.Gif = nullptr;
    if (!closed) {
        Fail();
    }
    if (Writer.GifFailed) {
        reason = std::strerror(Writer.GifError);
        OutputAbandon(Writer.GifFile);
        return false;
    }
    return OutputCommit(Writer.GifFile, reason);
}

void GifAbandon() {
    if (Writer.Gif != nullptr) {
        int error = 0;
        EGifCloseFile(Writer.Gif, &error);
        Writer.Gif = nullptr;
    }
    OutputAbandon(Writer.GifFile);
}
