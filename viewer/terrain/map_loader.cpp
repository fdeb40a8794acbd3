// The mesh map loader: header line, corner coordinates and mesh spacings, and
// the data lines into the loading layout of HeightGrid, resampled to 320 rows
// and columns when the map is larger.
#include "viewer/terrain/map_loader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "viewer/arith.h"
#include "viewer/platform/pc.h"

uint16_t* HeightGrid = nullptr;
int16_t GridSize = 0;
double MeshSpacingNS = 0.0;
double MeshSpacingEW = 0.0;

namespace {

constexpr int32_t MaxStoredLines = 320; // rows and columns kept by the resampling
constexpr int32_t FlagColumn = 225;     // presence flag of row 0
constexpr int32_t FirstFieldColumn = 9; // height field of column 0
constexpr int32_t FieldWidth = 5;

// Reads one line as a DOS text-mode read would deliver it: a CR directly
// before the LF is dropped, so CR LF and LF files read alike. At most
// size - 1 characters are taken, the line end counted as one; the line end is
// not stored. Whatever a longer line holds beyond that is skipped up to its
// line end, so that the next read starts at the next line of the file: the
// remainder of a cut line is never taken for a line of its own, which would
// shift every following row by one. Returns the number of characters stored
// (the text is ended with a 0), or -1 at the end of the file.
int32_t ReadMapLine(std::FILE* file, char* line, int32_t size) {
    int32_t length = 0;
    int32_t taken = 0; // characters taken, the line end included
    bool any = false;
    for (;;) {
        int ch = std::getc(file);
        if (ch == EOF) {
            break;
        }
        any = true;
        if (ch == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                ch = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        if (ch == '\n') {
            break;
        }
        if (taken < size - 1) {
            line[length++] = static_cast<char>(ch);
            ++taken;
        }
    }
    line[length] = '\0';
    return any ? length : -1;
}

void ClearLoadingGrid() {
    std::memset(HeightGrid, 0, sizeof(uint16_t) * LoadingStride * LoadingStride);
}

// Latitude or longitude of a corner in seconds of arc, from its degree,
// minute and second fields at `column` (3, 2 and 2 characters).
int32_t CornerSeconds(const char* header, int32_t column) {
    const int32_t degrees = ParseFixedField(header + column, 3);
    const int32_t minutes = ParseFixedField(header + column + 3, 2);
    const int32_t seconds = ParseFixedField(header + column + 5, 2);
    return degrees * 3600 + minutes * 60 + seconds;
}

// Presence flag of row i: "1" at its column. A flag beyond the characters read
// of the header line counts as absent.
bool RowPresent(const char* header, int32_t headerLength, int32_t i) {
    const int32_t column = FlagColumn + i;
    return column < headerLength && header[column] == '1';
}

// The resampling of a map larger than 320 to 320 rows and columns: each line
// (a present row, or a field of a row) adds 320 / N to an accumulator that
// starts at 1; a line that brings it to 1 or more is kept and takes 1 away.
bool ResampleKeeps(double& acc, double step) {
    acc = acc + step;
    if (acc < 1.0) {
        return false;
    }
    acc = acc - 1.0;
    return true;
}

// Prints "o" after every tenth row index.
void MarkRowDone(int32_t i) {
    if ((i + 1) % 10 == 0) {
        DosPrintf("o");
    }
}

} // namespace

int32_t ParseFixedField(const char* text, int16_t width) {
    char field[6] = {};
    const int32_t n = width < 0 ? 0 : (width > 5 ? 5 : width);
    for (int32_t i = 0; i < n && text[i] != '\0'; ++i) {
        field[i] = text[i];
    }
    const char* p = field;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int32_t value = 0; // at most 5 digits: no overflow
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

uint16_t HeightCellValue(int32_t v) {
    if (v < -999) {
        return 0;
    }
    if (v < 10) {
        return 1;
    }
    // A five-character field reaches 99,999 tenths; heights from 65,535 on
    // would wrap to no data or to a low height, so they are held at the
    // highest cell value and stay the highest points of the map.
    if (v >= 65535) {
        return 65535;
    }
    return WrapU16(v + 1);
}

void ParseMapRow(int16_t row, const char* line, int32_t length) {
    const int32_t n = GridSize;
    uint16_t* cells = HeightGrid + static_cast<int32_t>(row) * LoadingStride;
    // A field that starts beyond the end of the line (a short line, or one cut
    // at the buffer size) holds no data.
    auto field = [&](int32_t j) -> uint16_t {
        const int32_t column = FirstFieldColumn + FieldWidth * j;
        if (column >= length) {
            return 0;
        }
        return HeightCellValue(ParseFixedField(line + column, FieldWidth));
    };
    if (n <= MaxStoredLines) {
        for (int32_t j = 0; j < n; ++j) {
            cells[j] = field(j);
        }
        return;
    }
    const double step = 320.0 / n;
    double acc = 1.0;
    int32_t stored = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (ResampleKeeps(acc, step) && stored < MaxStoredLines) {
            cells[stored++] = field(j);
        }
    }
}

int16_t LoadMapFile(const char* path) {
    // Read in binary; ReadMapLine does the text-mode line-end handling, so the
    // file reads the same on every host.
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    ClearLoadingGrid();
    DosPrintf("\nLOADING MAPFILE...\n");

    static char header[HeaderBufferSize];
    static char line[DataBufferSize];
    std::memset(header, 0, sizeof header);
    int32_t headerLength = ReadMapLine(file, header, HeaderBufferSize);
    if (headerLength < 0) {
        headerLength = 0; // an empty file: no digits in the counts
    }

    const int32_t a = ParseFixedField(header + 23, 3);
    const int32_t b = ParseFixedField(header + 26, 3);
    if (b != a || a < 80 || a > 801) {
        std::fclose(file);
        return 1;
    }
    DosPrintf("\nMap size =  %d * %d\n", static_cast<int>(a), static_cast<int>(b));
    GridSize = Wrap16(a);

    const int32_t lat1 = CornerSeconds(header, 29);
    const int32_t lon1 = CornerSeconds(header, 36);
    const int32_t lat2 = CornerSeconds(header, 43);
    const int32_t lon2 = CornerSeconds(header, 50);

    const double c = std::cos(lat1 * RadiansPerArcSecond) * MetresPerArcSecond;
    MeshSpacingNS = std::fabs((lat2 - lat1) * MetresPerArcSecond / a);
    MeshSpacingEW = std::fabs((lon2 - lon1) * c / a);
    if (MeshSpacingNS == 0.0) {
        // Corners at the same latitude: the ratio EW / NS is infinite (or 0/0),
        // which replaces EW by NS; the map has no north-south extent.
        MeshSpacingEW = MeshSpacingNS;
    } else {
        double q = MeshSpacingEW / MeshSpacingNS;
        if (q < 1.0) {
            q = 1.0 / q;
        }
        if (q > 2.0) {
            MeshSpacingEW = MeshSpacingNS;
        }
    }
    DosPrintf("%d m * %d mesh\n", static_cast<int>(TruncToInt32(MeshSpacingNS + 0.5)),
              static_cast<int>(TruncToInt32(MeshSpacingEW + 0.5)));

    // Without a north-south spacing the map has no extent the renderer can
    // lay out (its mesh ratio EW / NS would be 0/0) and the band heights no
    // divisor: such a header is rejected.
    if (MeshSpacingNS == 0.0) {
        std::fclose(file);
        return 1;
    }

    DosPrintf("\nReading....\n\n");
    for (int32_t k = 0; k < a; k += 10) {
        DosPrintf(".");
    }
    DosPrintf("\r");

    // A flagged row whose line is missing (the file ends early) reads as an
    // empty line: its cells hold no data.
    int32_t lineLength = 0;
    auto readNext = [&]() {
        lineLength = ReadMapLine(file, line, DataBufferSize);
        if (lineLength < 0) {
            line[0] = '\0';
            lineLength = 0;
        }
    };
    if (a <= MaxStoredLines) {
        for (int32_t i = 0; i < a; ++i) {
            if (RowPresent(header, headerLength, i)) {
                readNext();
                ParseMapRow(Wrap16(i), line, lineLength);
            }
            MarkRowDone(i);
        }
    } else {
        const double step = 320.0 / a;
        double acc = 1.0;
        int32_t stored = 0;
        for (int32_t i = 0; i < a; ++i) {
            if (RowPresent(header, headerLength, i)) {
                readNext();
                if (ResampleKeeps(acc, step) && stored < MaxStoredLines) {
                    ParseMapRow(Wrap16(stored), line, lineLength);
                    ++stored;
                }
            }
            MarkRowDone(i);
        }
        GridSize = MaxStoredLines;
    }

    std::fclose(file);
    return 0;
}
