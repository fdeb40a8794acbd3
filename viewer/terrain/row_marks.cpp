/*
 * Gathers progress marks in a string that each print empties.
 */
#include "viewer/terrain/row_marks.h"

#include "viewer/pc/pc.h"

void MarkRowDone(RowMarks& marks, int32_t i) {
    // Rows count from 0, so 9, 19 and 29 add marks.
    if ((i + 1) % 10 == 0) {
        marks.pending += 'o';
    }
}

void PrintRowMarks(RowMarks& marks) {
    if (!marks.pending.empty()) {
        DosPrintf("%s", marks.pending.c_str());
        marks.pending.clear();
    }
}
