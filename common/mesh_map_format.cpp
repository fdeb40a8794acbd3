/*
 * Formats the fixed-column header and record labels of a mesh map, and turns two corners into the
 * spacing of its grid points. The header is built by appending fields of known width, so a field
 * that grows shifts every later column; resize pads with spaces up to the next fixed position.
 * Angles pass through a floor division that leaves the sign to the degrees. The spacings are
 * computed from the same corner values, then checked against the proportion rule.
 */
#include "common/mesh_map_format.h"

#include <cmath>
#include <cstdio>

#include "third_party/libc_sin_cos/sin_cos.h"

namespace {

// Floor division, so that the remainder is 0..divisor-1 for negative values too.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t q = value / divisor;
    // C++ division truncates toward zero, so a negative value with a remainder goes one lower: -1
    // / 3600 gives 0, corrected to -1. This assumes a positive divisor.
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// Degrees (3 characters), minutes and seconds (2 each) of an angle in seconds.
std::string AngleFields(int64_t seconds) {
    const int64_t degrees = FloorDiv(seconds, 3600);
    const int64_t rest = seconds - degrees * 3600;
    char text[64];
    // For -1 second, degrees is -1 and rest 3599, giving "-015959".
    std::snprintf(text, sizeof text, "%03lld%02lld%02lld", static_cast<long long>(degrees),
                  static_cast<long long>(rest / 60), static_cast<long long>(rest % 60));
    return text;
}

} // namespace

std::string CornerFields(const MeshCorner& corner) {
    return AngleFields(corner.latSeconds) + AngleFields(corner.lonSeconds);
}

std::string MeshMapHeader(int32_t size, const MeshCorner& corner1, const MeshCorner& corner2) {
    char counts[16];
    std::snprintf(counts, sizeof counts, "%03d%03d", static_cast<int>(size),
                  static_cast<int>(size));
    char recordLength[8];
    std::snprintf(recordLength, sizeof recordLength, "%04d", static_cast<int>(size));
    std::string text = "00000025000" + std::string(8, ' ') + "1993" + counts;
    text += CornerFields(corner1) + CornerFields(corner2);
    const std::string gap(20, ' ');
    text += "1" + gap + "1" + gap + "0" + gap + "0" + gap + recordLength;
    text.resize(FlagColumn, ' ');
    text += std::string(static_cast<size_t>(size), '1'); // every row present
    text.resize(MeshHeaderLength, ' ');
    return text;
}

std::string RecordLabel(int32_t record, bool padding) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%03d", padding ? "000000" : "000100",
                  static_cast<int>(record));
    return text;
}

bool MeshProportionKept(double spacingNS, double spacingEW) {
    // Inverting a ratio below 1 lets one test cover both directions: 0.4 becomes 2.5 and fails
    // like 2.5 itself.
    double q = spacingEW / spacingNS;
    if (q < 1.0) {
        q = 1.0 / q;
    }
    return !(q > 2.0);
}

MeshSpacings MeshSpacingsOf(const MeshCorner& corner1, const MeshCorner& corner2, int32_t size) {
    MeshSpacings spacings;
    const double c = Cosine(static_cast<double>(corner1.latSeconds) * RadiansPerArcSecond) *
                     MetresPerArcSecond;
    spacings.northSouth = std::fabs(static_cast<double>(corner2.latSeconds - corner1.latSeconds) *
                                    MetresPerArcSecond / size);
    spacings.eastWest =
        std::fabs(static_cast<double>(corner2.lonSeconds - corner1.lonSeconds) * c / size);
    if (spacings.northSouth == 0.0) {
        // Corners at the same latitude: the ratio is infinite (or 0/0), which
        // replaces east-west by north-south; the map has no extent.
        spacings.eastWest = spacings.northSouth;
        spacings.proportionKept = false;
    } else if (!MeshProportionKept(spacings.northSouth, spacings.eastWest)) {
        // With the placeholder corners and size 801, about 20.0 m against 113.6 m is a ratio near
        // 5.7, so both become 20.0.
        spacings.eastWest = spacings.northSouth;
        spacings.proportionKept = false;
    }
    return spacings;
}
