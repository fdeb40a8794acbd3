// The viewer's sine and cosine (third_party/libc_sin_cos) against the C
// library's FMA variant, where this machine runs it, and against digests of
// what that variant gives, on every machine.
#include "third_party/libc_sin_cos/sin_cos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/third_party/viewer_angles.h"

namespace {

uint64_t Bits(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// GNU libc on x86-64 picks its FMA variant of sin and cos when the processor
// has FMA and AVX2; the plain variant and other C libraries round some angles
// differently. sin(48 degrees) is one of them.
bool CLibraryRunsTheFmaVariant() {
#if defined(__x86_64__) && defined(__GLIBC__)
    volatile int16_t angle = 48;
    return Bits(std::sin(RotationRadians(angle))) == 0x3fe7c7d7a833bec1u;
#else
    return false;
#endif
}

#define SKIP_UNLESS_FMA_VARIANT()                                                                  \
    if (!CLibraryRunsTheFmaVariant()) {                                                            \
        GTEST_SKIP() << "this machine's C library is not GNU libc's FMA variant of sin and cos";   \
    }

std::string Hex(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Counts the angles whose Sine or Cosine differs from the C library's in any
// bit (both NaN counts as equal), and names the first.
struct Mismatches {
    int64_t count = 0;
    std::string first;
    void Check(double x, bool sineToo) {
        const double s = Sine(x), c = Cosine(x), ls = std::sin(x), lc = std::cos(x);
        const bool sineDiffers =
            sineToo && Bits(s) != Bits(ls) && !(std::isnan(s) && std::isnan(ls));
        const bool cosineDiffers = Bits(c) != Bits(lc) && !(std::isnan(c) && std::isnan(lc));
        if (sineDiffers || cosineDiffers) {
            if (count == 0) {
                first = Hex(x) + ": Sine " + Hex(s) + " sin " + Hex(ls) + ", Cosine " + Hex(c) +
                        " cos " + Hex(lc);
            }
            ++count;
        }
    }
};

TEST(SinCos, EqualsTheCLibraryForEveryAngleTheViewerTakes) {
    SKIP_UNLESS_FMA_VARIANT();
    for (const AngleSet set : AngleSets) {
        Mismatches m;
        ForEachAngle(set, [&](double x, bool sineToo) { m.Check(x, sineToo); });
        EXPECT_EQ(m.count, 0) << AngleSetName(set) << ", first at " << m.first;
    }
}

TEST(SinCos, EqualsTheCLibraryOverTheWholeRange) {
    SKIP_UNLESS_FMA_VARIANT();
    // Each branch's bounds (high words, as the steps test them) from either
    // side, both signs; zeros, subnormals, the largest double, infinities and
    // NaN.
    std::vector<double> angles = {0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  3.141592653589793,
                                  1.5707963267948966,
                                  105414350.0};
    for (const uint64_t high :
         {0x3e400000u, 0x3e500000u, 0x3feb6000u, 0x400368fdu, 0x419921fbu, 0x7ff00000u}) {
        const double bound = FromBits(static_cast<uint64_t>(high) << 32);
        angles.push_back(bound);
        angles.push_back(std::nextafter(bound, 0.0));
        angles.push_back(std::nextafter(bound, 2 * bound));
    }
    const size_t listed = angles.size();
    for (size_t i = 0; i < listed; ++i) {
        angles.push_back(-angles[i]);
    }
    // Random bit patterns: every exponent equally often, so every branch,
    // the reduction of huge angles included.
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 2000000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        angles.push_back(FromBits(state));
    }
    Mismatches m;
    for (const double x : angles) {
        m.Check(x, true);
    }
    EXPECT_EQ(m.count, 0) << "first at " << m.first;
}

// The digests of what the C library's FMA variant gives for each set: Sine
// and Cosine give them on every machine, with FMA or without.
TEST(SinCos, TheSameOnEveryMachine) {
    const struct {
        AngleSet set;
        uint64_t digest;
    } pinned[] = {
        {AngleSet::Turns, 0x14804bb3e1e83684u},     {AngleSet::Light, 0xffae982d4608ebb0u},
        {AngleSet::Latitudes, 0xab74cdea27298929u}, {AngleSet::Steering, 0x285f08d3f7edc7b8u},
        {AngleSet::Wide, 0xe63e7d2fdb37fdeeu},
    };
    for (const auto& p : pinned) {
        EXPECT_EQ(AngleSetDigest(p.set, Sine, Cosine), p.digest) << AngleSetName(p.set);
    }
}

} // namespace
