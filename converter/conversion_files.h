// What both conversions do alike: open the PMB input and the output, read the
// header, write height fields, close both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "converter/output_file.h"
#include "converter/pmb_reader.h"

// One conversion under way: its two files and the input's header.
struct Conversion {
    PmbInput input;
    ConverterOutput output;
    int16_t width = 0;       // W
    int16_t height = 0;      // H
    bool inputShort = false; // the input has fewer bytes than its header claims
};

// Opens argv[1] for reading and argv[2] for writing, reads the PMB header and
// prints the file-size line. On a failure prints its message, closes what was
// opened and returns false (an output that cannot be written gets a note
// saying why): a missing input creates no output; an output that names the
// input's own file is refused before it is opened, so the input is never
// emptied; a too-large header leaves an empty output. An input shorter
// than its header claims gets a note; with refuseShort it is refused after the
// file-size line, before the output is opened.
bool StartConversion(char** argv, Conversion& conversion, bool refuseShort);

// The scale of a conversion whose cell-for-cell scale is oneToOne: the
// CompressionScale setting; 0 there stands for the extent, the larger of the
// columns and the rows left behind the offsets (16-bit differences); a scale
// below oneToOne (the default 256 too, for the SEM conversion) becomes oneToOne.
int16_t ConversionScale(const Conversion& conversion, int16_t oneToOne);

// Closes the input and the output; returns the exit status: 1 with a message
// (and a note saying why) when the output could not be written whole, 1 after
// a short input.
int FinishConversion(Conversion& conversion);

// Closes both files after a failure message; the exit status of a failure.
int AbandonConversion(Conversion& conversion);

// A height field of five characters for a height h >= 0 in metres: ten times h
// in tenths of a metre ("%04d0"), "-9999" for 0. A height above 9999 would need
// more than five characters and break the fixed columns, so it is written as
// 9999 ("99990"). The five characters go straight into the output buffer: a
// printf per field was most of the time of a large conversion.
inline void WriteHeightField(ConverterOutput& output, int32_t h) {
    char* field = OutputSpace(output, 5);
    if (h == 0) {
        std::memcpy(field, "-9999", 5);
    } else {
        const int32_t v = h > 9999 ? 9999 : h;
        field[0] = static_cast<char>('0' + v / 1000);
        field[1] = static_cast<char>('0' + v / 100 % 10);
        field[2] = static_cast<char>('0' + v / 10 % 10);
        field[3] = static_cast<char>('0' + v % 10);
        field[4] = '0';
    }
    output.used += 5;
}

// The field of a cell without data.
inline void WriteNoDataField(ConverterOutput& output) {
    std::memcpy(OutputSpace(output, 5), "-9999", 5);
    output.used += 5;
}

// The start of a record: the text before its number ("\n" as a line end),
// then the number (1 or more) in at least three digits ("%03d").
void WriteRecordLabel(ConverterOutput& output, const char* prefix, int32_t number);
