// Heights in metres from a band's values, and in tenths of a metre for the
// mesh map's fields.
#pragma once

#include <cstdint>
#include <string>

// How a band's values become metres: value x scale + offset is the height in
// the band's unit, which is `metres` metres.
struct HeightUnits {
    double scale = 1.0;
    double offset = 0.0;
    double metres = 1.0;
};

// The metres in one of a band's linear unit, as GDAL names them (and as
// the CRS and file formats spell them): metre, foot and US survey foot. An
// empty name is metres; an unknown one gives false and 1.
bool MetresPerUnit(const std::string& unit, double& metres);

// The height of a value in metres.
inline double MetresOf(double value, const HeightUnits& units) {
    return (value * units.scale + units.offset) * units.metres;
}

// Metres to tenths of a metre, rounded half away from zero. A value within a
// millionth of a tenth of a half counts as the half: decimal heights such as
// 123.45 m reach here as the nearest double, a hair off. Values beyond the
// 64-bit range (and infinities) come out as its ends, never as a wrapped or
// undefined value.
int64_t TenthsOfMetre(double metres);

// The field a height takes: its tenths, held at -99.9 m and 9999.9 m; clamped
// tells whether it was held.
int32_t FieldTenths(double metres, bool& clamped);
