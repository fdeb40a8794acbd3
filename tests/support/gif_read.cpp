// Frames are composed as a GIF viewer shows them: each image is drawn at its
// offset over what the frames before left (less its transparent pixels), and
// its disposal says what the next frame starts from.
#include "tests/support/gif_read.h"

#include <gif_lib.h>

std::vector<GifFrame> ReadGifFrames(const std::string& path) {
    std::vector<GifFrame> frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return frames;
    }
    // The whole file is decoded before any frame is composed, so an error in a late image gives an
    // empty list, not the frames up to it.
    if (DGifSlurp(gif) == GIF_OK) {
        const int width = gif->SWidth;
        const int height = gif->SHeight;
        // The canvas holds colour indices, not colours, and lives across the loop: each frame
        // draws over what the last one left.
        std::vector<uint8_t> canvas(static_cast<size_t>(width) * height,
                                    static_cast<uint8_t>(gif->SBackGroundColor));
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& desc = image.ImageDesc;
            GraphicsControlBlock control = {};
            // These values stay in force for an image without a graphics control block. No pixel
            // index equals NO_TRANSPARENT_COLOR, which is negative, so such an image is drawn
            // whole.
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            GifFrame frame;
            if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
                frame.delay = control.DelayTime;
            }
            // The copy must be taken before drawing, since DISPOSE_PREVIOUS puts this state back
            // afterwards.
            const std::vector<uint8_t> before = canvas;
            for (int y = 0; y < desc.Height; ++y) {
                for (int x = 0; x < desc.Width; ++x) {
                    const int cx = desc.Left + x;
                    const int cy = desc.Top + y;
                    const int index = image.RasterBits[y * desc.Width + x];
                    // The raster is indexed by the image's own width, the canvas by the screen's.
                    // Parts beyond the right or lower edge are dropped: an image 40 wide at Left
                    // 300 on a 320 wide screen loses its columns from 20 on.
                    if (cx < width && cy < height && index != control.TransparentColor) {
                        canvas[cy * width + cx] = static_cast<uint8_t>(index);
                    }
                }
            }
            // Taken after drawing but before disposal, which affects only what the next frame
            // starts from.
            frame.pixels = canvas;
            // An image's own colour table wins over the global one; with neither, the palette
            // stays empty.
            const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
            for (int c = 0; map != nullptr && c < map->ColorCount; ++c) {
                frame.palette.push_back(map->Colors[c].Red);
                frame.palette.push_back(map->Colors[c].Green);
                frame.palette.push_back(map->Colors[c].Blue);
            }
            frames.push_back(std::move(frame));
            // Only the image's rectangle, clipped to the screen, goes back to the background
            // index. Modes other than the two handled here leave the canvas as drawn.
            if (control.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = desc.Top; y < desc.Top + desc.Height && y < height; ++y) {
                    for (int x = desc.Left; x < desc.Left + desc.Width && x < width; ++x) {
                        canvas[y * width + x] = static_cast<uint8_t>(gif->SBackGroundColor);
                    }
                }
            } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
                canvas = before;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}
