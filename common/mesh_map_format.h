// The mesh map file (MEM, SEM, TEM), as the viewer's loader reads it and
// gridconv and demconv write it: the header line's columns and constant
// fields, the corner encoding, the metres in a second of arc and the rule
// that keeps the mesh's proportions.
#pragma once

#include <cstdint>
#include <string>

// Metres in a second of arc (40,000,000 m / 1,296,000"), and its radians.
inline constexpr double MetresPerArcSecond = 30.864197530864196;
inline constexpr double RadiansPerArcSecond = 4.84813681109536e-06;

// Header columns, counted from 0: the two counts A and B (3 characters each), the
// corners (degrees 3, minutes 2, seconds 2 characters for a latitude, then a
// longitude: 14 characters a corner), the record-length field and the
// presence flag of row 0.
inline constexpr int32_t CountColumn = 23; // A; B follows it
inline constexpr int32_t CountWidth = 3;
inline constexpr int32_t Corner1Column = 29;
inline constexpr int32_t Corner2Column = 43;
inline constexpr int32_t AngleWidth = 7; // a corner's longitude follows its latitude
inline constexpr int32_t CornerWidth = 2 * AngleWidth;
inline constexpr int32_t RecordLengthColumn = 141;
inline constexpr int32_t FlagColumn = 225;
// The header the writers make: 1009 characters, without a line end of its own.
inline constexpr int32_t MeshHeaderLength = 1009;

// Data lines: the record label, then a field of 5 characters per column.
inline constexpr int32_t FirstFieldColumn = 9;
inline constexpr int32_t FieldWidth = 5;

// The counts the loader accepts, and the rows and columns a writer makes.
inline constexpr int32_t MinMapSize = 80;
inline constexpr int32_t MaxMapSize = 801;

// Height fields in tenths of a metre: below -999 is no data, written as
// "-9999"; a five-character field holds -999 to 99999.
inline constexpr int32_t NoDataField = -9999;
inline constexpr int32_t LowestFieldTenths = -999;
inline constexpr int32_t HighestFieldTenths = 99999;

// A corner's latitude and longitude in seconds of arc, as the loader forms
// them: degrees x 3600 + minutes x 60 + seconds.
struct MeshCorner {
    int64_t latSeconds = 0;
    int64_t lonSeconds = 0;
};

// The 14 characters of a corner: such that degrees x 3600 + minutes x 60 +
// seconds is the signed value; the degrees take the sign and minutes and
// seconds stay 0..59. Values beyond what 3 digits of degrees hold (-99..999
// degrees) are the caller's to avoid.
std::string CornerFields(const MeshCorner& corner);

// The corners gridconv writes, placeholders for the user to replace:
// 35 00'00" N 0 00'00" E and 35 08'40" N 1 00'00" E.
inline constexpr MeshCorner PlaceholderCorner1 = {35 * 3600, 0};
inline constexpr MeshCorner PlaceholderCorner2 = {35 * 3600 + 8 * 60 + 40, 3600};

// The header line for a map of size x size points with every row present:
// "00000025000", 8 spaces, "1993", the counts, the two corners, the constant
// fields of columns 57..224 with the record length, the presence flags, and
// spaces up to MeshHeaderLength characters.
std::string MeshMapHeader(int32_t size, const MeshCorner& corner1, const MeshCorner& corner2);

// The record label of data line `record` (1-based): "000100" and the number
// in three digits; a padding line of gridconv's has "000000".
std::string RecordLabel(int32_t record, bool padding = false);

// The proportion rule: a mesh whose east-west spacing is more than twice the
// north-south one, or less than half of it, is shown with square cells
// (exactly 2 keeps both). True when the spacings are kept as they are.
bool MeshProportionKept(double spacingNS, double spacingEW);

// The two spacings, in metres, that the loader takes from the header's corners
// for a map of `size` rows and columns: north-south from the latitudes,
// east-west from the longitudes at corner 1's latitude, and the east-west one
// replaced by the north-south one when the proportion rule says so.
struct MeshSpacings {
    double northSouth = 0.0;
    double eastWest = 0.0;
    bool proportionKept = true; // false: eastWest was replaced by northSouth
};
MeshSpacings MeshSpacingsOf(const MeshCorner& corner1, const MeshCorner& corner2, int32_t size);
