// Prints digests of the sines and cosines the viewer can take, so that the web
// build (run by Node) and the native build can be compared: the radians of
// every 16-bit angle in degrees (turns, light), every latitude in seconds a
// map header can give, and pseudo-random mouse-steering and wide angles.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "viewer/camera/matrix_slots.h"
#include "viewer/terrain/map_loader.h"

namespace {

struct Digest {
    uint64_t hash = 1469598103934665603u; // FNV-1a, 64 bits
    void Add(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211u;
        }
    }
    void AddSinCos(double x) {
        Add(std::sin(x));
        Add(std::cos(x));
    }
};

// A fixed pseudo-random sequence of doubles in [-range, range).
struct Sequence {
    uint64_t state = 88172645463325252u;
    double Next(double range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0) * range;
    }
};

} // namespace

int main() {
    Digest degrees;
    Digest light;
    for (int32_t a = -32768; a <= 32767; ++a) {
        degrees.AddSinCos(RotationRadians(static_cast<int16_t>(a)));
        light.AddSinCos(a * (3.141592653589793 / 180.0));
    }
    Digest latitudes;
    for (int32_t s = -99 * 3600 - 99 * 60 - 99; s <= 999 * 3600 + 99 * 60 + 99; ++s) {
        latitudes.Add(std::cos(s * RadiansPerArcSecond));
    }
    Digest steering;
    Digest wide;
    Sequence sequence;
    for (int i = 0; i < 2000000; ++i) {
        steering.AddSinCos(sequence.Next(0.05));
        wide.AddSinCos(sequence.Next(600.0));
    }
    std::printf(
        "degrees %016llx\nlight %016llx\nlatitudes %016llx\nsteering %016llx\n"
        "wide %016llx\n",
        static_cast<unsigned long long>(degrees.hash), static_cast<unsigned long long>(light.hash),
        static_cast<unsigned long long>(latitudes.hash),
        static_cast<unsigned long long>(steering.hash), static_cast<unsigned long long>(wide.hash));
    return 0;
}
