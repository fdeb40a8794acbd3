// The angles whose sines and cosines the viewer takes, in named sets, and a
// digest of what a sine and cosine give for them. The native tests and the
// web build's check (tests/web/sin_cos_check.cpp) walk the same sets.
#pragma once

#include <cstdint>
#include <cstring>

#include "viewer/camera/matrix_slots.h"
#include "viewer/terrain/map_loader.h"

enum class AngleSet {
    Turns,     // RotationRadians of every 16-bit angle in degrees
    Light,     // every 16-bit light azimuth or elevation times pi / 180
    Latitudes, // every corner latitude a map header can give (cosine only)
    Steering,  // mouse steering's turns, 0.05 times a matrix element (sampled)
    Wide,      // wider angles to +-600 (sampled)
};
inline constexpr AngleSet AngleSets[] = {AngleSet::Turns, AngleSet::Light, AngleSet::Latitudes,
                                         AngleSet::Steering, AngleSet::Wide};

inline const char* AngleSetName(AngleSet set) {
    switch (set) {
    case AngleSet::Turns:
        return "turns";
    case AngleSet::Light:
        return "light";
    case AngleSet::Latitudes:
        return "latitudes";
    case AngleSet::Steering:
        return "steering";
    case AngleSet::Wide:
        return "wide";
    }
    return "?";
}

// A fixed pseudo-random sequence of doubles in [-range, range).
struct AngleSequence {
    uint64_t state = 88172645463325252u;
    double Next(double range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0) * range;
    }
};

// Calls visit(x, sineToo) for every angle x of the set: the viewer takes the
// cosine of each, and the sine too where sineToo.
template <class Visit> void ForEachAngle(AngleSet set, Visit&& visit) {
    constexpr double RadiansPerDegree = 3.141592653589793 / 180.0;
    AngleSequence sequence;
    switch (set) {
    case AngleSet::Turns:
        for (int32_t a = -32768; a <= 32767; ++a) {
            visit(RotationRadians(static_cast<int16_t>(a)), true);
        }
        break;
    case AngleSet::Light:
        for (int32_t a = -32768; a <= 32767; ++a) {
            visit(a * RadiansPerDegree, true);
        }
        break;
    case AngleSet::Latitudes:
        // Three-character degrees ("-99" to "999"), two-character minutes and
        // seconds.
        for (int32_t s = -99 * 3600 - 99 * 60 - 99; s <= 999 * 3600 + 99 * 60 + 99; ++s) {
            visit(s * RadiansPerArcSecond, false);
        }
        break;
    case AngleSet::Steering:
        for (int i = 0; i < 1000000; ++i) {
            visit(sequence.Next(0.05), true);
        }
        break;
    case AngleSet::Wide:
        for (int i = 0; i < 1000000; ++i) {
            visit(sequence.Next(600.0), true);
        }
        break;
    }
}

// FNV-1a (64 bits) of the bytes of the doubles added.
struct DoubleDigest {
    uint64_t hash = 1469598103934665603u;
    void Add(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211u;
        }
    }
};

// The digest of sine(x) (where taken) and cosine(x) over a set's angles.
template <class SineOf, class CosineOf>
uint64_t AngleSetDigest(AngleSet set, SineOf&& sine, CosineOf&& cosine) {
    DoubleDigest digest;
    ForEachAngle(set, [&](double x, bool sineToo) {
        if (sineToo) {
            digest.Add(sine(x));
        }
        digest.Add(cosine(x));
    });
    return digest.hash;
}
