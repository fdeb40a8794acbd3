// check_images FILE...: decodes each PNG or GIF file completely and prints its
// size (and, for a GIF, its frame count); exits nonzero if any fails to decode.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>

// Reads the pixel data of each file named on the command line, not just its header, so damage in
// the body counts as a failure too. main sends names ending in .gif to CheckGif and the rest to
// CheckPng, and counts failures without stopping. Each checker opens and closes its own file and
// prints a line only on success.
static bool CheckPng(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng's default error handler jumps back to this setjmp, so an error in a later png_ call
    // ends in this branch. The null checks must come first because png_jmpbuf needs a valid png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::printf("%s: PNG %ux%u\n", path, width, height);
    return true;
}

static bool CheckGif(const char* path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path, &error);
    if (gif == nullptr) {
        return false;
    }
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        std::printf("%s: GIF %dx%d, %d frames\n", path, gif->SWidth, gif->SHeight, gif->ImageCount);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // The length test keeps size() - 4 from wrapping on names shorter than four characters.
        const bool gif = name.size() >= 4 && name.compare(name.size() - 4, 4, ".gif") == 0;
        if (!(gif ? CheckGif(argv[i]) : CheckPng(argv[i]))) {
            std::fprintf(stderr, "check_images: %s does not decode\n", argv[i]);
            ++failures;
        }
    }
    // A run without any file names also returns 1.
    return failures == 0 && argc > 1 ? 0 : 1;
}
