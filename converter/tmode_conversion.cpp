// T-mode: the whole PMB input as headerless records, copied at the scale 256 or
// decimated, refused when the input is shorter than its header claims.
#include "converter/tmode_conversion.h"

#include <cstdio>

#include "common/port_note.h"
#include "converter/command_line.h"
#include "converter/conversion_files.h"
#include "converter/messages.h"

// T-mode's own scale that copies cell for cell.
static constexpr int32_t TModeScale = 256;

// The height in metres of an input word: every negative word counts as -v
// (formed in 32 bits), so -1 is height 1 here, not no data.
static int32_t TModeHeight(int16_t v) {
    return v < 0 ? -static_cast<int32_t>(v) : v;
}

// Scale 256: H records of W fields, the line end directly behind the last field.
// False when the input ended before its last word (a pipe: a short regular
// file was refused before).
static bool CopyDirect(Conversion& conversion) {
    PmbInput& input = conversion.input;
    ConverterOutput& output = conversion.output;
    const int16_t width = conversion.width;
    for (int32_t r = 0; r < conversion.height; ++r) {
        WriteRecordLabel(output, "000000", r + 1);
        for (int32_t c = 0; c < width; ++c) {
            WriteHeightField(output, TModeHeight(ReadPmbWord(input)));
            if (c == width - 1) {
                WriteOutput(output, "\n");
            }
        }
        if (input.wordsMissing) {
            return false;
        }
    }
    return true;
}

// Scale z > 256: the accumulator rule of the SEM conversion with 256 in place of
// 320, over the whole input, without any bound on the output size. False when
// the input ended before its last word.
static bool Decimate(Conversion& conversion, int16_t z) {
    PmbInput& input = conversion.input;
    ConverterOutput& output = conversion.output;
    const int16_t width = conversion.width;
    std::printf("圧縮スケール:   256 ： %d \n", z);
    std::fputs("圧縮変換中・・・\n", stdout);
    int32_t rowAcc = z / 2;
    int32_t rowsWritten = 0;
    int32_t fields = 0;
    for (int32_t r = 0; r < conversion.height; ++r) {
        if (input.wordsMissing) {
            return false;
        }
        rowAcc -= TModeScale;
        if (rowAcc >= 0) {
            SkipPmbWords(input, width);
            continue;
        }
        rowAcc += z;
        WriteRecordLabel(output, "000000", rowsWritten + 1);
        int32_t colAcc = z / 2;
        fields = 0;
        for (int32_t c = 0; c < width; ++c) {
            colAcc -= TModeScale;
            if (colAcc < 0) {
                colAcc += z;
                WriteHeightField(output, TModeHeight(ReadPmbWord(input)));
                ++fields;
            } else {
                (void)ReadPmbWord(input);
            }
        }
        WriteOutput(output, "\n");
        ++rowsWritten;
    }
    if (input.wordsMissing) {
        return false;
    }
    std::printf("出力ファイルサイズ: %4d × %4d\n", static_cast<int>(fields),
                static_cast<int>(rowsWritten));
    return true;
}

int ConvertTMode(char** argv) {
    Conversion conversion;
    // T-mode writes a field for every word the header claims: a truncated file
    // would become mostly fields of height 1.
    if (!StartConversion(argv, conversion, true)) {
        return 1;
    }
    // The offsets count only for the extent that /Z0 fits; they are not
    // checked in this mode.
    const int16_t z = ConversionScale(conversion, TModeScale);
    bool whole = true;
    if (z == TModeScale) {
        std::fputs(MsgConverting, stdout);
        whole = CopyDirect(conversion);
    } else {
        whole = Decimate(conversion, z);
    }
    if (!whole) {
        PortNote("%s: the input ended before its %d x %d heights: it is probably no PMB file; "
                 "T-mode converts whole files only, nothing written",
                 argv[1], conversion.width, conversion.height);
        DiscardOutputFile(conversion.output);
        ClosePmbInput(conversion.input);
        return 1;
    }
    return FinishConversion(conversion);
}
