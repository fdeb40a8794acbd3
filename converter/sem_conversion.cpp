// The conversion into a SEM file: header, direct copy at the scale 320,
// decimation at larger scales, and the note on a window outside the input.
#include "converter/sem_conversion.h"

#include <cstdio>

#include "common/arith.h"
#include "common/mesh_map_format.h"
#include "common/port_note.h"
#include "converter/command_line.h"
#include "converter/conversion_files.h"
#include "converter/messages.h"

// Rows and columns of the SEM grid, and the scale that copies cell for cell.
static constexpr int32_t SemSize = 320;

std::string SemHeaderText() {
    // Placeholder corners: the usage text asks for real ones to be filled in.
    return MeshMapHeader(SemSize, PlaceholderCorner1, PlaceholderCorner2);
}

// The height in metres of an input word: -1 is no data (0), other negative
// words count as -v (formed in 32 bits, so -32768 is 32768), the rest as they are.
static int32_t SemHeight(int16_t v) {
    if (v == -1) {
        return 0;
    }
    return v < 0 ? -static_cast<int32_t>(v) : v;
}

static void WriteNoDataRecordTail(ConverterOutput& output, int32_t fields) {
    for (; fields < SemSize; ++fields) {
        WriteNoDataField(output);
    }
}

// Scale 320: record n holds input row OffsetY + n - 1 from column OffsetX on.
// Rows and columns are counted in 32 bits; where the original's 16-bit counters
// would wrap they lie outside the input either way.
static void CopyDirect(Conversion& conversion) {
    PmbInput& input = conversion.input;
    ConverterOutput& output = conversion.output;
    const int16_t width = conversion.width;
    for (int32_t n = 1; n <= SemSize; ++n) {
        const int32_t r = Switches.OffsetY + n - 1;
        const bool rowInRange = r >= 0 && r < conversion.height;
        if (rowInRange) {
            SkipPmbWords(input, Switches.OffsetX);
        }
        WriteRecordLabel(output, "\n000100", n);
        for (int32_t c = Switches.OffsetX; c < Switches.OffsetX + SemSize; ++c) {
            if (rowInRange && c >= 0 && c < width) {
                WriteHeightField(output, SemHeight(ReadPmbWord(input)));
            } else {
                WriteNoDataField(output);
            }
        }
        // The rest of the row, so that the next row starts at its first word.
        if (rowInRange && Switches.OffsetX + SemSize >= 0) {
            SkipPmbWords(input, width - (Switches.OffsetX + SemSize));
        }
    }
}

// Scale z > 320: a row or column is taken whenever its accumulator, started at
// z / 2 and lowered by 320 per cell, goes below 0 (and is then raised by z), so
// 320 of every z cells are taken, the first near the middle of the first
// interval. At most 320 records of 320 fields are written; padding records fill
// up the 320 rows.
static void Decimate(Conversion& conversion, int16_t z) {
    PmbInput& input = conversion.input;
    ConverterOutput& output = conversion.output;
    const int16_t width = conversion.width;
    int32_t rowAcc = z / 2;
    int32_t rowsWritten = 0;
    int32_t record = 1;
    for (int32_t r = Switches.OffsetY; r < conversion.height; ++r) {
        const bool rowInRange = r >= 0;
        rowAcc -= SemSize;
        if (rowAcc >= 0) {
            if (rowInRange) {
                SkipPmbWords(input, width);
            }
            continue;
        }
        rowAcc += z;
        if (rowsWritten >= SemSize) {
            continue;
        }
        if (rowInRange) {
            SkipPmbWords(input, Switches.OffsetX);
        }
        WriteRecordLabel(output, "\n000100", record);
        ++record;
        ++rowsWritten;
        // Past the end of the input every word reads as -1: whichever columns
        // are taken, the record is one of no data.
        if (!PmbBytesLeft(input)) {
            WriteNoDataRecordTail(output, 0);
            continue;
        }
        int32_t colAcc = z / 2;
        int32_t fields = 0;
        for (int32_t c = Switches.OffsetX; c < width; ++c) {
            const bool cellInRange = rowInRange && c >= 0;
            colAcc -= SemSize;
            if (colAcc < 0) {
                colAcc += z;
                const int32_t h = cellInRange ? SemHeight(ReadPmbWord(input)) : 0;
                if (fields < SemSize) {
                    WriteHeightField(output, h);
                    ++fields;
                }
            } else if (cellInRange) {
                (void)ReadPmbWord(input);
            }
        }
        WriteNoDataRecordTail(output, fields);
    }
    for (int32_t pad = 1; rowsWritten < SemSize; ++pad, ++rowsWritten) {
        WriteRecordLabel(output, "\n000000", pad);
        WriteNoDataRecordTail(output, 0);
    }
}

// How many of the 320 rows (or columns) of the output get cells of the input:
// of the cells from first on (first + 0..319 at the scale 320, those the
// accumulator takes up to size - 1 at a larger scale z), the ones in 0..size-1.
static int32_t LinesWithData(int32_t first, int32_t size, int16_t z) {
    if (z == SemSize) {
        const int32_t low = first > 0 ? first : 0;
        const int32_t high = first + SemSize < size ? first + SemSize : size;
        return high > low ? high - low : 0;
    }
    int32_t acc = z / 2;
    int32_t taken = 0;
    int32_t withData = 0;
    for (int32_t i = first; i < size && taken < SemSize; ++i) {
        acc -= SemSize;
        if (acc < 0) {
            acc += z;
            ++taken;
            withData += i >= 0 ? 1 : 0;
        }
    }
    return withData;
}

// Says how much of the output lies outside the input; true when all of it does.
static bool NoteWindowOutside(const Conversion& conversion, int16_t z) {
    const int32_t columns = SemSize - LinesWithData(Switches.OffsetX, conversion.width, z);
    const int32_t rows = SemSize - LinesWithData(Switches.OffsetY, conversion.height, z);
    if (columns == 0 && rows == 0) {
        return false;
    }
    const bool wholly = columns == SemSize || rows == SemSize;
    char what[96];
    if (columns != 0 && rows != 0) {
        std::snprintf(what, sizeof what, "%d of the 320 columns and %d of the 320 rows",
                      static_cast<int>(columns), static_cast<int>(rows));
    } else {
        std::snprintf(what, sizeof what, "%d of the 320 %s", static_cast<int>(columns + rows),
                      columns != 0 ? "columns" : "rows");
    }
    PortNote(
        "the window at /X%d /Y%d (scale 320 : %d) lies %s outside the %d x %d input: %s get no "
        "data",
        Switches.OffsetX, Switches.OffsetY, z, wholly ? "wholly" : "partly", conversion.width,
        conversion.height, what);
    return wholly;
}

int ConvertToSem(char** argv) {
    Conversion conversion;
    if (!StartConversion(argv, conversion, false)) {
        return 1;
    }
    const int16_t z = ConversionScale(conversion, SemSize);
    std::printf("圧縮スケール:   320 ： %d \n", z);
    if (Wrap16(conversion.width - Switches.OffsetX) <= 0 ||
        Wrap16(conversion.height - Switches.OffsetY) <= 0) {
        std::fputs("オフセット値が異常です\n", stdout);
        return AbandonConversion(conversion);
    }
    std::fputs(MsgConverting, stdout);
    // A window with no cell of the input converts to a file of no data only.
    const bool nothingConverted = NoteWindowOutside(conversion, z);

    WriteOutput(conversion.output, SemHeaderText().c_str());
    if (Switches.OffsetY > 0) {
        SkipPmbWords(conversion.input, int64_t{Switches.OffsetY} * conversion.width);
    }
    if (z == SemSize) {
        CopyDirect(conversion);
    } else {
        Decimate(conversion, z);
    }
    WriteOutput(conversion.output, "\n");
    const int status = FinishConversion(conversion);
    return nothingConverted ? 1 : status;
}
