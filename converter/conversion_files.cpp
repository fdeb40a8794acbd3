// The steps both conversions share: opening the input and the output, the
// header checks, the scale, closing, and the record labels.
#include "converter/conversion_files.h"

#include "common/arith.h"
#include "common/port_note.h"
#include "converter/command_line.h"
#include "converter/messages.h"

bool StartConversion(char** argv, Conversion& conversion, bool refuseShort) {
    PmbInput& input = conversion.input;
    if (!OpenPmbInput(input, argv[1])) {
        ReportMissingPmb(input);
        return false;
    }
    PmbHeader header;
    ReadPmbHeader(input, header);
    // A conversion that writes every word the header claims would write little
    // but "no data" for a truncated file: it is refused before the output is
    // opened, after the size line that shows the claim.
    if (refuseShort && !PmbTooLarge(header) && PmbInputShort(input, header)) {
        std::printf(MsgFileSize, PmbWidth(header), PmbHeight(header));
        (void)NoteShortPmb(input, header, argv[1],
                           "T-mode converts whole files only, nothing written");
        ClosePmbInput(input);
        return false;
    }
    // From a pipe or a device, whose length cannot be measured first, a
    // conversion that writes every word the header claims is bounded: a
    // forged header on an endless stream would write gigabytes. 2^26 heights
    // (8192 x 8192) is more than any PMB file holds.
    constexpr int64_t MaxStreamedHeights = int64_t{1} << 26;
    if (refuseShort && !PmbTooLarge(header) && PmbInputSize(input) < 0 &&
        (PmbBytesClaimed(header) - PmbHeaderSize) / 2 > MaxStreamedHeights) {
        std::printf(MsgFileSize, PmbWidth(header), PmbHeight(header));
        PortNote("%s: %d x %d heights from a stream are more than the %lld T-mode takes from "
                 "one (a file may hold more), nothing written",
                 argv[1], PmbWidth(header), PmbHeight(header),
                 static_cast<long long>(MaxStreamedHeights));
        ClosePmbInput(input);
        return false;
    }
    // The output replaces the file of its name (or empties it, written in
    // place); when that is the input's own file, the input would be lost.
    if (OutputIsInput(argv[2], {argv[1]})) {
        std::fputs(MsgCannotCreateOutput, stdout);
        PortNote("%s is the input file itself: writing it would lose the input", argv[2]);
        ClosePmbInput(input);
        return false;
    }
    std::string reason;
    if (!OpenOutputFile(conversion.output, argv[2], reason)) {
        std::fputs(MsgCannotCreateOutput, stdout);
        PortNote("cannot create %s: %s", argv[2], reason.c_str());
        ClosePmbInput(input);
        return false;
    }
    if (PmbTooLarge(header)) {
        std::fputs(MsgDataTooLarge, stdout);
        AbandonConversion(conversion);
        return false;
    }
    conversion.width = PmbWidth(header);
    conversion.height = PmbHeight(header);
    std::printf(MsgFileSize, conversion.width, conversion.height);
    conversion.inputShort =
        NoteShortPmb(input, header, argv[1], "the missing heights read as no data");
    return true;
}

int16_t ConversionScale(const Conversion& conversion, int16_t oneToOne) {
    const int16_t columnsLeft = Wrap16(conversion.width - Switches.OffsetX);
    const int16_t rowsLeft = Wrap16(conversion.height - Switches.OffsetY);
    const int16_t extent = rowsLeft > columnsLeft ? rowsLeft : columnsLeft;
    int16_t z = Switches.CompressionScale;
    if (z == 0) {
        z = extent; // /Z0: fit the whole rest of the input
    }
    if (z < oneToOne) {
        z = oneToOne;
    }
    return z;
}

int FinishConversion(Conversion& conversion) {
    const bool read = ClosePmbInput(conversion.input);
    std::string reason;
    if (!CloseOutputFile(conversion.output, reason)) {
        std::fputs(MsgCannotWriteOutput, stdout);
        PortNote("cannot write %s: %s", conversion.output.file.path.c_str(), reason.c_str());
        return 1;
    }
    return conversion.inputShort || !read ? 1 : 0;
}

int AbandonConversion(Conversion& conversion) {
    ClosePmbInput(conversion.input);
    // As the original, the output is left empty.
    std::string reason;
    (void)CloseOutputFile(conversion.output, reason);
    return 1;
}

void WriteRecordLabel(ConverterOutput& output, const char* prefix, int32_t number) {
    WriteOutput(output, prefix);
    char digits[12];
    int count = 0;
    for (int32_t n = number; n > 0 || count < 3; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    char* text = OutputSpace(output, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    output.used += static_cast<size_t>(count);
}
