// The mesh map file (MEM, SEM, TEM) and its loader into the height grid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/mesh_map_format.h"

#include "viewer/terrain/terrain_state.h"

// The loading layout: 320 rows of 320 cells, whatever GridSize is.
inline constexpr int32_t LoadingStride = 320;

// Line buffers of the reader: a line takes at most one character less than
// its buffer, the line end counted as one character.
inline constexpr int32_t HeaderBufferSize = 1020;
inline constexpr int32_t DataBufferSize = 4000;

// No map file the loader can use is larger: its header line and one data line
// per row, each at most as long as the line buffer or as the format makes it
// for MaxMapSize rows (the presence flags, the fields), with CR LF: the loader
// uses none of what a larger file holds beyond that. The page refuses larger
// files before it reads them.
inline constexpr int64_t LargestMapFile =
    std::max(HeaderBufferSize, FlagColumn + MaxMapSize) + 2 +
    int64_t{MaxMapSize} *
        (std::max(DataBufferSize, FirstFieldColumn + FieldWidth * MaxMapSize) + 2);

// Why LoadMapFile gave a nonzero result, for the port's note: the system's
// error number when the file could not be opened or read (0 otherwise), and
// the reason in words (the system's text for that error, or what of the file
// is wrong: which line and columns).
struct MapLoadFailure {
    int error = 0;
    std::string reason;
};

// 0 read, -1 cannot be opened, 1 header rejected; on a nonzero result the
// failure, when given, says why.
int16_t LoadMapFile(const char* path, MapLoadFailure* failure = nullptr);

// One data line of `length` characters (its line end removed) into row `row`
// of the loading layout, with N = GridSize: every field of the N, or
// resampled to 320 of them. The length is the one the reader took, so a NUL
// byte inside the line does not end it: fields stand at fixed columns.
void ParseMapRow(int16_t row, const char* line, int32_t length);

// Copies up to `width` (at most 5) characters from `text`, stopping early at
// the end of the text, and reads them as a signed decimal integer: leading
// white space skipped, an optional sign, the digits up to the first non-digit;
// no digits read as 0.
int32_t ParseFixedField(const char* text, int16_t width);

// The cell value of a height field value v in tenths of a metre: 0 (no data)
// below -999, 1 for -999..9, else v + 1, held at 65,535 for the heights that
// do not fit in 16 bits. Inline: the field reader takes it for every field.
inline uint16_t HeightCellValue(int32_t v) {
    if (v < -999) {
        return 0;
    }
    if (v < 10) {
        return 1;
    }
    // A five-character field reaches 99,999 tenths; heights from 65,535 on
    // would wrap to no data or to a low height, so they are held at the
    // highest cell value and stay the highest points of the map.
    return v >= 65535 ? uint16_t{65535} : static_cast<uint16_t>(v + 1);
}
