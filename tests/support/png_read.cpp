/*
 * Reads a PNG through libpng into palette indexes and a flat list of colours, accepting only
 * palette images of 8 bits. A caller must look at ok first: it becomes true only after the file
 * has been read to its end, while width and height may be set in a failed result too.
 */
#include "tests/support/png_read.h"

#include <cstdio>

#include <png.h>

IndexedImage ReadIndexedPng(const std::string& path) {
    IndexedImage image;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The tests run in this order so that setjmp gets a valid png. Errors in the libpng calls
    // below jump back here, and setjmp then returns nonzero, which leads to the cleanup.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        image.ok = false;
        return image;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // At 8 bits each index fills one byte, which is why a row below takes exactly width bytes.
    if (type != PNG_COLOR_TYPE_PALETTE || depth != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return image;
    }
    png_colorp colors = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colors, &count);
    for (int i = 0; i < count; ++i) {
        image.palette.push_back(colors[i].red);
        image.palette.push_back(colors[i].green);
        image.palette.push_back(colors[i].blue);
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // libpng writes straight into pixels through these pointers, so pixels must have its full size
    // first and must not grow afterwards. At width 320, row 2 starts at 640.
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) {
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    image.ok = true;
    return image;
}
