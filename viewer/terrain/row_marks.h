// The progress marks of a pass over a map's rows: an "o" on standard output
// after every tenth row, over the dots printed before the pass.
#pragma once

#include <cstdint>
#include <string>

// The marks of the rows done so far that are not printed yet: the pass
// prints them with one write where it would otherwise write each (a write
// costs more than the ten rows it marks), at its end and wherever it may
// wait. The characters on standard output are the same.
struct RowMarks {
    std::string pending;
};

// Row i (from 0) is done.
void MarkRowDone(RowMarks& marks, int32_t i);

// Prints the pending marks.
void PrintRowMarks(RowMarks& marks);
