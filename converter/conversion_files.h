// What both conversions do alike: open the PMB input and the output, read the
// header, write height fields, close both.
#pragma once

#include <cstdint>
#include <cstdio>

#include "converter/output_file.h"
#include "converter/pmb_reader.h"

// One conversion under way: its two files and the input's header.
struct Conversion {
    PmbInput input;
    OutputFile output;
    int16_t width = 0;       // W
    int16_t height = 0;      // H
    bool inputShort = false; // the input has fewer bytes than its header claims
};

// Opens argv[1] for reading and argv[2] for writing, reads the PMB header and
// prints the file-size line. On a failure prints its message, closes what was
// opened and returns false: a missing input creates no output; an output that
// names the input's own file is refused before it is opened, so the input is
// never emptied; a too-large header leaves an empty output. An input shorter
// than its header claims gets a note; with refuseShort it is refused after the
// file-size line, before the output is opened.
bool StartConversion(char** argv, Conversion& conversion, bool refuseShort);

// The scale of a conversion whose cell-for-cell scale is oneToOne: the
// CompressionScale setting; 0 there stands for the extent, the larger of the
// columns and the rows left behind the offsets (16-bit differences); a scale
// below oneToOne (the default 256 too, for the SEM conversion) becomes oneToOne.
int16_t ConversionScale(const Conversion& conversion, int16_t oneToOne);

// Closes the input and the output; returns the exit status: 1 with a message
// when the output could not be written whole, 1 after a short input.
int FinishConversion(Conversion& conversion);

// Closes both files after a failure message; the exit status of a failure.
int AbandonConversion(Conversion& conversion);

// A height field of five characters for a height h >= 0 in metres: ten times h
// in tenths of a metre, "-9999" for 0. A height above 9999 would need more than
// five characters and break the fixed columns, so it is written as 9999 ("99990").
void WriteHeightField(OutputFile& output, int32_t h);

// The field of a cell without data.
void WriteNoDataField(OutputFile& output);
