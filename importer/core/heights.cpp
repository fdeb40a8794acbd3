/*
 * Converts heights for the mesh map: a unit's name is looked up as a factor to metres, and metres
 * become whole tenths. FieldTenths leaves the rounding and the 64-bit limits to TenthsOfMetre,
 * then holds the result within a field's range.
 */
#include "importer/core/heights.h"

#include <cctype>
#include <cmath>

#include "common/mesh_map_format.h"

namespace {

// The name in lower case with spaces, hyphens and underscores left out.
std::string Squeezed(const std::string& name) {
    std::string text;
    for (const char c : name) {
        if (c != ' ' && c != '-' && c != '_') {
            // tolower is undefined for negative values other than EOF, and a plain char may be
            // negative, hence the cast.
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

} // namespace

bool MetresPerUnit(const std::string& unit, double& metres) {
    static const struct {
        const char* name;
        double metres;
    } Units[] = {
        {"", 1.0},
        {"m", 1.0},
        {"metre", 1.0},
        {"metres", 1.0},
        {"meter", 1.0},
        {"meters", 1.0},
        {"ft", 0.3048},
        {"foot", 0.3048},
        {"feet", 0.3048},
        {"internationalfoot", 0.3048},
        {"intlfoot", 0.3048},
        {"ftus", 1200.0 / 3937.0},
        {"usft", 1200.0 / 3937.0},
        {"ussurveyfoot", 1200.0 / 3937.0},
        {"ussurveyfeet", 1200.0 / 3937.0},
        {"footus", 1200.0 / 3937.0},
        {"usfoot", 1200.0 / 3937.0},
        {"usfeet", 1200.0 / 3937.0},
    };
    // "US survey foot" and "us_survey_foot" both become "ussurveyfoot", so the table needs one
    // spelling for them.
    const std::string key = Squeezed(unit);
    for (const auto& entry : Units) {
        if (key == entry.name) {
            metres = entry.metres;
            return true;
        }
    }
    metres = 1.0;
    return false;
}

int64_t TenthsOfMetre(double metres) {
    const double tenths = metres * 10.0;
    // The nudge points away from zero on either side: -2.25 m gives -22.5, then -22.500001, which
    // rounds to -23.
    const double rounded = std::round(tenths + std::copysign(1e-6, tenths));
    // 2^63 is the first double past the range; NaN is the caller's to keep away.
    if (!(rounded < 9223372036854775808.0)) {
        return INT64_MAX;
    }
    if (!(rounded >= -9223372036854775808.0)) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(rounded);
}

int32_t FieldTenths(double metres, bool& clamped) {
    const int64_t tenths = TenthsOfMetre(metres);
    // The range is tested in 64 bits, before narrowing, as a huge height cut to 32 bits could pass
    // for a valid one.
    clamped = tenths < LowestFieldTenths || tenths > HighestFieldTenths;
    if (!clamped) {
        return static_cast<int32_t>(tenths);
    }
    return tenths < LowestFieldTenths ? LowestFieldTenths : HighestFieldTenths;
}
