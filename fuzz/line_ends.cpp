/*
 * Looks one byte back in the input, so "\r\n" stays unchanged while "\n\n" becomes "\r\n\r\n".
 */
#include "fuzz/line_ends.h"

std::string WithCrLf(const uint8_t* data, size_t size) {
    std::string text;
    text.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) {
            text += '\r';
        }
        text += static_cast<char>(data[i]);
    }
    return text;
}
