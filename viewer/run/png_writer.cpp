// PNG screenshots through libpng.
#include "viewer/run/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/output_file.h"
#include "viewer/pc/machine.h"

namespace {

// Writes the PNG into an open file; false when libpng or the file failed.
bool WritePngTo(FILE* file, const uint8_t* pixels, const uint8_t* dac) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Either allocation failing ends up here, since info stays null when png is null. Destroying
    // with a null png does nothing.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its failures by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The jump can come from any libpng call from here on. png and info are not changed after
    // setjmp, so their values still hold when the jump branch frees them.
    png_init_io(png, file);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        // Colour i takes three bytes from dac[i * 3], so colour 5 is read from bytes 15, 16 and
        // 17. PNG palette entries are 8 bits wide, hence the widening of the 6-bit levels.
        palette[i].red = ExpandDacLevel(dac[i * 3]);
        palette[i].green = ExpandDacLevel(dac[i * 3 + 1]);
        palette[i].blue = ExpandDacLevel(dac[i * 3 + 2]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < ScreenHeight; ++y) {
        png_write_row(png, pixels + y * ScreenWidth);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const uint8_t* pixels, const uint8_t* dac,
              std::string& reason) {
    OutputFile output;
    if (!OutputBegin(path, output, reason)) {
        return false;
    }
    FILE* file = fdopen(output.descriptor, "wb");
    if (file == nullptr) {
        // The reason is taken before OutputAbandon, whose own system calls may change errno. The
        // descriptor is still ours here, so OutputAbandon closes it.
        reason = std::strerror(errno);
        OutputAbandon(output);
        return false;
    }
    // The stream owns the descriptor now and closes it with itself; left set, it could be closed
    // twice.
    output.descriptor = -1;
    // A libpng failure need not set errno, so an older value must not be left to pass for its
    // reason.
    errno = 0;
    const bool written = WritePngTo(file, pixels, dac);
    return OutputCloseStream(output, file, written, reason);
}

std::string NextScreenshotName(const std::string& folder) {
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "terrview-%04d.png", n);
        const std::string path = folder.empty() ? name : folder + "/" + name;
        // A dangling symbolic link takes its number too: writing through it
        // would make a file somewhere else.
        std::error_code error;
        // With an error code the look-up does not throw. In a missing folder the first name counts
        // as free, and the failure appears when the file is written.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            return path;
        }
    }
    return "";
}
