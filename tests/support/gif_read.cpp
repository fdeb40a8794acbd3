#include "tests/support/gif_read.h"

#include <gif_lib.h>

std::vector<GifFrame> ReadGifFrames(const std::string& path) {
    std::vector<GifFrame> frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return frames;
    }
    if (DGifSlurp(gif) == GIF_OK) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            GifFrame frame;
            const int count = image.ImageDesc.Width * image.ImageDesc.Height;
            frame.pixels.assign(image.RasterBits, image.RasterBits + count);
            const ColorMapObject* map =
                image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
            for (int c = 0; map != nullptr && c < map->ColorCount; ++c) {
                frame.palette.push_back(map->Colors[c].Red);
                frame.palette.push_back(map->Colors[c].Green);
                frame.palette.push_back(map->Colors[c].Blue);
            }
            GraphicsControlBlock control;
            if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
                frame.delay = control.DelayTime;
            }
            frames.push_back(std::move(frame));
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}
