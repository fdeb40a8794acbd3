// The palette file: a header line with the number of base colours and the
// number of shades, then one line of green, red and blue levels per base
// colour.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/arith.h"
#include "viewer/colour/palette.h"
#include "viewer/pc/pc.h"
#include "viewer/terrain/height_bands.h"

namespace {

// A line is read as the C library's fgets reads it into a buffer of 120
// characters: at most 119, the line end included, so a longer line is split
// and its rest read as a further line. The file is read as text, so CR LF
// counts as one line end.
constexpr int LineBufferSize = PaletteLineBufferSize;

constexpr int16_t MaxPaletteColors = 240;
constexpr int MaxColorEntries = 256;

bool ReadTextLine(std::FILE* file, char (&line)[LineBufferSize]) {
    int length = 0;
    while (length < LineBufferSize - 1) {
        int ch = std::fgetc(file);
        if (ch == EOF) {
            break;
        }
        if (ch == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') {
                ch = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        line[length++] = static_cast<char>(ch);
        if (ch == '\n') {
            break;
        }
    }
    line[length] = '\0';
    return length > 0;
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Reads the run of digits at *pos, moving *pos past it; the value is kept to
// its low 16 bits, which is all that any caller keeps.
uint16_t ReadDigitRun(const char*& pos) {
    uint16_t value = 0;
    while (IsDigit(*pos)) {
        value = WrapU16(value * 10 + (*pos - '0'));
        ++pos;
    }
    return value;
}

// The next number: the next run of the digits 0..9, whatever stands before it
// (spaces, commas, letters and signs only separate numbers, so a minus sign is
// not recognised). The search ends at the end of the line; false if no digit
// is left.
bool NextNumber(const char*& pos, uint16_t& value) {
    while (*pos != '\0' && !IsDigit(*pos)) {
        ++pos;
    }
    if (*pos == '\0') {
        return false;
    }
    value = ReadDigitRun(pos);
    return true;
}

// The header's first number starts at the line's first character that is not
// a space and is read as a C integer conversion reads it: further white space
// is skipped, a sign is taken (a minus makes the count negative); anything
// else that is not a digit (a letter, say) means the line holds no count.
bool FirstHeaderNumber(const char*& pos, int16_t& value) {
    while (*pos == ' ' || *pos == '\t' || *pos == '\v' || *pos == '\f' || *pos == '\r' ||
           *pos == '\n') {
        ++pos;
    }
    const bool negative = *pos == '-';
    if (negative || *pos == '+') {
        ++pos;
    }
    if (!IsDigit(*pos)) {
        return false;
    }
    const uint16_t magnitude = ReadDigitRun(pos);
    value = negative ? Wrap16(-magnitude) : Wrap16(magnitude);
    return true;
}

bool IsHeaderComment(const char* line) {
    while (*line == ' ') {
        ++line;
    }
    return *line == ';';
}

// The header line: its two numbers, or false when it lacks either.
bool ReadHeader(const char* line, int16_t& count, int16_t& shades) {
    const char* pos = line;
    uint16_t second = 0;
    if (!FirstHeaderNumber(pos, count) || !NextNumber(pos, second)) {
        return false;
    }
    shades = Wrap16(second);
    return true;
}

// At most 240 colours in all, so that every ramp fits in indices 8..247.
bool HeaderFits(int16_t count, int16_t shades) {
    return count >= 1 && count <= MaxPaletteColors && shades >= 1 && shades <= MaxPaletteColors &&
           int32_t{count} * shades <= MaxPaletteColors;
}

// A colour line gives the next entry only when it holds three numbers; a
// shorter line (a blank one, the rest of a split line) changes nothing and
// leaves the entry to the next colour line.
bool ReadColorLine(const char* line, uint8_t (&entry)[3]) {
    const char* pos = line;
    uint16_t levels[3] = {};
    for (uint16_t& level : levels) {
        if (!NextNumber(pos, level)) {
            return false;
        }
    }
    for (int n = 0; n < 3; ++n) {
        entry[n] = static_cast<uint8_t>(levels[n]); // low 8 bits; not limited to 0..63
    }
    return true;
}

// A rejected file changes nothing and is told in one note, with the reason.
int16_t ReadPalette(std::FILE* file, const char* path) {
    char line[LineBufferSize];
    int lines = 0;
    do {
        if (++lines > MaxPaletteLines) {
            PortNote("palette file %s ignored: no header line in its first %d lines", path,
                     MaxPaletteLines);
            return -1;
        }
        if (!ReadTextLine(file, line)) {
            PortNote("palette file %s ignored: it ends before its header line", path);
            return -1;
        }
    } while (IsHeaderComment(line));

    int16_t count = 0;
    int16_t shades = 0;
    if (!ReadHeader(line, count, shades)) {
        PortNote("palette file %s ignored: its header line does not begin with the number of "
                 "colours and the number of shades",
                 path);
        return -1;
    }
    if (!HeaderFits(count, shades)) {
        if (count < 1 || shades < 1) {
            PortNote("palette file %s ignored: %d colours of %d shades (each must be 1 or more)",
                     path, count, shades);
        } else {
            PortNote("palette file %s ignored: %d colours of %d shades are %d, more than the %d "
                     "there is room for",
                     path, count, shades, int32_t{count} * shades, MaxPaletteColors);
        }
        return -1;
    }
    Palette.BaseColorCount = count;
    Palette.ShadeCount = shades;

    // The colour lines end at the file's end, or after more lines than any
    // palette file holds (an endless stream such as /dev/zero).
    int entry = 0;
    while (entry < MaxColorEntries && ++lines <= MaxPaletteLines && ReadTextLine(file, line)) {
        if (line[0] == ';') {
            continue;
        }
        if (ReadColorLine(line, Palette.BaseColorTable[entry])) {
            ++entry;
        }
    }
    return 0;
}

} // namespace

int16_t LoadPaletteFile(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        if (*path == '\0') {
            PortNote("palette switch without a file name ignored");
        } else {
            PortNote("palette file %s ignored: %s", path, std::strerror(errno));
        }
        return -1;
    }
    const int16_t result = ReadPalette(file, path);
    std::fclose(file);
    return result;
}
