// The reader of a data line's height fields: which fields a row keeps, and
// their cells.
#pragma once

#include <cstdint>

// Rows and columns kept of a map: all of them up to 320, else 320.
inline constexpr int32_t KeptFieldCount = 320;

// The resampling of a map larger than 320 to 320 rows and columns: each line
// (a present row, or a field of a row) adds 320 / N to an accumulator that
// starts at 1; a line that brings it to 1 or more is kept and takes 1 away.
bool ResampleKeeps(double& acc, double step);

// The fields a row keeps: all N up to 320, else the 320 that the resampling
// picks, by the column of each one's first character in the line. They are
// the same for every row of a map, so they are worked out once per map.
struct KeptFields {
    int32_t count;
    int32_t column[KeptFieldCount];
};

KeptFields PlanKeptFields(int32_t n);

// The cells of the kept fields of a data line of `length` characters (its
// line end removed) into cells[0..count): HeightCellValue of each field read
// as ParseFixedField reads it, a field cut by the line's end read up to
// there, one beyond it no data.
void ParseKeptFields(uint16_t* cells, const char* line, int32_t length, const KeptFields& kept);

// The cells of the first `whole` kept fields, all wholly inside the line: the
// vector path (on the target chosen) and its plain reference.
void ReadWholeFields(uint16_t* cells, const char* line, const KeptFields& kept, int32_t whole);
void ReadWholeFieldsPlain(uint16_t* cells, const char* line, const KeptFields& kept, int32_t from,
                          int32_t whole);
