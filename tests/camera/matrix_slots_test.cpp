#include "viewer/camera/matrix_slots.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "tests/camera/camera_checks.h"
#include "third_party/libc_sin_cos/sin_cos.h"

namespace {

class MatrixSlotsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetCameraState(); }
};

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void ExpectOrthonormal(const double m[9], double tolerance) {
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(Dot(m + 3 * r, m + 3 * r), 1.0, tolerance) << "row " << r;
        for (int s = r + 1; s < 3; ++s) {
            EXPECT_NEAR(Dot(m + 3 * r, m + 3 * s), 0.0, tolerance) << "rows " << r << ", " << s;
        }
    }
    // Right-handed: row 0 x row 1 = row 2.
    EXPECT_NEAR(m[1] * m[5] - m[2] * m[4], m[6], tolerance);
    EXPECT_NEAR(m[2] * m[3] - m[0] * m[5], m[7], tolerance);
    EXPECT_NEAR(m[0] * m[4] - m[1] * m[3], m[8], tolerance);
}

void ExpectFixedMatches(const MatrixSlot& slot) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(slot.fixed[i], static_cast<int16_t>(std::trunc(slot.m[i] * 16384.0))) << i;
    }
}

// Plain 3x3 products for checking the slot operations.
void Mul(const double* a, const double* b, double* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
}
void Transpose(const double* a, double* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] = a[3 * j + i];
        }
    }
}

TEST_F(MatrixSlotsTest, ResetGivesTheIdentityTemplateInBothArrays) {
    RotateOwnY(33, 4);
    RotateRefZ(-12, 4);
    ResetSlot(4);
    for (int i = 0; i < 9; ++i) {
        const bool diagonal = (i % 4) == 0;
        EXPECT_EQ(Camera.MatrixSlots[4].fixed[i], diagonal ? 16384 : 0);
        EXPECT_EQ(Camera.MatrixSlots[4].m[i], diagonal ? 1.0 : 0.0);
    }
}

TEST_F(MatrixSlotsTest, StartTurnPitchesTheViewDownBy14Degrees) {
    StartCamera();
    const double* m = Camera.MatrixSlots[0].m;
    const double expected[9] = {1, 0, 0, 0, 0.9702957, 0.2419219, 0, -0.2419219, 0.9702957};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(m[i], expected[i], 5e-8) << i;
    }
    const int16_t fixed[9] = {16384, 0, 0, 0, 15897, 3963, 0, -3963, 15897};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Camera.MatrixSlots[0].fixed[i], fixed[i]) << i;
    }
    // Slot 7 keeps the elementary rotation in m and the identity in fixed.
    EXPECT_NEAR(Camera.MatrixSlots[7].m[5], 0.2419219, 5e-8);
    EXPECT_EQ(Camera.MatrixSlots[7].fixed[4], 16384);
    EXPECT_EQ(Camera.MatrixSlots[7].fixed[5], 0);
}

TEST_F(MatrixSlotsTest, QuarterTurnAboutOwnY) {
    RotateOwnY(90, 0);
    const double expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const int16_t fixed[9] = {0, 0, 16384, 0, 16384, 0, -16384, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(Camera.MatrixSlots[0].m[i], expected[i], 1e-15) << i;
        EXPECT_EQ(Camera.MatrixSlots[0].fixed[i], fixed[i]) << i;
    }
}

TEST_F(MatrixSlotsTest, AngleInDegreesUsesDoublePi) {
    SetRotationAngle(90);
    EXPECT_EQ(Camera.RotSin, 1.0);
    EXPECT_EQ(Camera.RotCos, Cosine(1.5707963267948966));
    SetRotationAngle(-14);
    EXPECT_EQ(Camera.RotSin, Sine(-14 * 3.141592653589793 / 180.0));
    // The radians are rounded to double once: for these angles rounding the
    // product first would give the neighbouring double.
    const struct {
        int16_t angle;
        double radians;
    } once[] = {{13, 0x1.d0ad2c7c63f7cp-3},
                {-13, -0x1.d0ad2c7c63f7cp-3},
                {17, 0x1.2fd3b0c77c70cp-2},
                {19, 0x1.53923e0c21ab4p-2}};
    for (const auto& c : once) {
        SetRotationAngle(c.angle);
        EXPECT_EQ(Camera.RotSin, Sine(c.radians)) << c.angle;
        EXPECT_EQ(Camera.RotCos, Cosine(c.radians)) << c.angle;
    }
}

// The radians of every angle a 16-bit value can hold are those of the
// extended-precision expression the original evaluates, bit for bit.
TEST_F(MatrixSlotsTest, RadiansOfEveryAngleAreTheExtendedPrecisionOnes) {
    if (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the 64-bit-significand extended format here";
    }
    for (int32_t a = -32768; a <= 32767; ++a) {
        const auto angle = static_cast<int16_t>(a);
        const double expected = static_cast<double>(
            static_cast<long double>(angle) * static_cast<long double>(3.141592653589793) / 180.0f);
        ASSERT_EQ(std::bit_cast<uint64_t>(RotationRadians(angle)),
                  std::bit_cast<uint64_t>(expected))
            << a;
    }
}

// Positive own-axis turns on the identity: x lifts the viewing row towards the
// up row, y turns it towards minus right, z turns the right row towards minus up.
TEST_F(MatrixSlotsTest, OwnAxisTurnDirections) {
    struct Case {
        void (*rotate)(int16_t, int);
        int index; // the element that becomes sin(10 degrees) in size
        double sign;
    };
    const Case cases[] = {{RotateOwnX, 7, 1.0}, {RotateOwnY, 6, -1.0}, {RotateOwnZ, 1, -1.0}};
    for (const Case& c : cases) {
        ResetSlot(0);
        c.rotate(10, 0);
        EXPECT_NEAR(Camera.MatrixSlots[0].m[c.index],
                    c.sign * std::sin(10 * std::numbers::pi / 180), 1e-15)
            << c.index;
    }
}

TEST_F(MatrixSlotsTest, ReferenceTurnKeepsTheRightRowLevelOwnTurnDoesNot) {
    StartCamera();
    RotateRefY(30, 0);
    // About the terrain's vertical: no roll, the right row stays horizontal.
    EXPECT_NEAR(Camera.MatrixSlots[0].m[1], 0.0, 1e-15);
    EXPECT_NEAR(Camera.MatrixSlots[0].m[0], std::cos(30 * std::numbers::pi / 180), 1e-15);
    EXPECT_GT(Camera.MatrixSlots[0].m[7], -0.25); // still pitched down by 14 degrees
    EXPECT_NEAR(Camera.MatrixSlots[0].m[7], -0.2419219, 5e-8);

    ResetSlot(0);
    StartCamera();
    RotateOwnY(30, 0);
    // About its own tilted up row: the right row leaves the horizontal.
    EXPECT_GT(std::fabs(Camera.MatrixSlots[0].m[1]), 0.1);
}

// K := K x transpose(Ref) x R x Ref, with slot 1 as reference of the camera
// and slot 0 as reference of every other slot.
TEST_F(MatrixSlotsTest, ReferenceTurnUsesTheReferenceSlot) {
    struct Case {
        int k;
        int ref;
    };
    const Case cases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const Case& c : cases) {
        ResetCameraState();
        RotateOwnX(-20, 0);
        RotateOwnY(35, 0);
        RotateOwnZ(50, 1);
        RotateOwnX(15, 1);
        RotateOwnY(-70, 2);
        double before[9], refT[9], a[9], b[9], expected[9];
        std::copy(Camera.MatrixSlots[c.k].m, Camera.MatrixSlots[c.k].m + 9, before);
        Transpose(Camera.MatrixSlots[c.ref].m, refT);
        RotateRefZ(25, c.k);
        const double* rotation = Camera.MatrixSlots[7].m;
        Mul(before, refT, a);
        Mul(a, rotation, b);
        Mul(b, Camera.MatrixSlots[c.ref].m, expected);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(Camera.MatrixSlots[c.k].m[i], expected[i], 1e-14)
                << "slot " << c.k << " m[" << i << "]";
        }
        ExpectFixedMatches(Camera.MatrixSlots[c.k]);
    }
}

TEST_F(MatrixSlotsTest, RadianTurnMatchesTheDegreeTurn) {
    StartCamera();
    RotateRefYRadians(25 * 3.141592653589793 / 180.0, 0);
    const MatrixSlot radians = Camera.MatrixSlots[0];
    ResetSlot(0);
    StartCamera();
    RotateRefY(25, 0);
    ExpectSlotEqual(radians, Camera.MatrixSlots[0]);
}

TEST_F(MatrixSlotsTest, ZeroTurnOnlyReorthonormalises) {
    StartCamera();
    const MatrixSlot before = Camera.MatrixSlots[0];
    RotateOwnX(0, 0);
    RotateRefZ(0, 0);
    RotateRefYRadians(0.0, 0);
    ExpectSlotNear(Camera.MatrixSlots[0], before, 1e-16);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Camera.MatrixSlots[0].fixed[i], before.fixed[i]);
    }
}

TEST_F(MatrixSlotsTest, ManySmallTurnsStayOrthonormal) {
    void (*const turns[])(int16_t, int) = {RotateOwnX, RotateOwnY, RotateOwnZ,
                                           RotateRefX, RotateRefY, RotateRefZ};
    for (int n = 0; n < 20000; ++n) {
        const int16_t angle = static_cast<int16_t>((n * 7) % 9 - 4);
        turns[n % 6](angle, n % 3 == 0 ? 1 : 0);
        if (n % 5 == 0) {
            RotateRefYRadians(0.05 * Camera.MatrixSlots[0].m[1], 0);
        }
    }
    for (int k = 0; k < 2; ++k) {
        ExpectOrthonormal(Camera.MatrixSlots[k].m, 1e-14);
        ExpectFixedMatches(Camera.MatrixSlots[k]);
        for (int16_t v : Camera.MatrixSlots[k].fixed) {
            EXPECT_LE(v, 16384);
            EXPECT_GE(v, -16384);
        }
    }
}

TEST_F(MatrixSlotsTest, ProductsMayWriteIntoAnOperandAndLeaveFixedAlone) {
    RotateOwnX(30, 3);
    RotateOwnY(40, 4);
    double expected[9];
    Mul(Camera.MatrixSlots[3].m, Camera.MatrixSlots[4].m, expected);
    const MatrixSlot fixedBefore = Camera.MatrixSlots[3];
    MultiplySlots(3, 3, 4);
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(Camera.MatrixSlots[3].m[i], expected[i]);
        EXPECT_EQ(Camera.MatrixSlots[3].fixed[i], fixedBefore.fixed[i]);
    }

    double t[9];
    Transpose(Camera.MatrixSlots[3].m, t);
    Mul(Camera.MatrixSlots[4].m, t, expected);
    MultiplySlotsTransposed(3, 4, 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(Camera.MatrixSlots[3].m[i], expected[i]);
    }
}

TEST_F(MatrixSlotsTest, OrthonormalizeKeepsTheViewingDirection) {
    double m[9] = {2.0, 0.3, -0.1, 0.5, 3.0, 0.2, 0.1, -0.4, 4.0};
    const double len = std::sqrt(0.01 + 0.16 + 16.0);
    Orthonormalize(m);
    ExpectOrthonormal(m, 1e-15);
    EXPECT_NEAR(m[6], 0.1 / len, 1e-16);
    EXPECT_NEAR(m[7], -0.4 / len, 1e-16);
    EXPECT_NEAR(m[8], 4.0 / len, 1e-16);
    EXPECT_GT(m[0], 0.9); // row 0 keeps its side
}

// A zero row or two parallel rows have no orthonormal set to keep: the matrix
// becomes the identity instead of NaNs.
TEST_F(MatrixSlotsTest, DegenerateMatrixBecomesTheIdentity) {
    const double cases[][9] = {
        {0, 0, 0, 0, 1, 0, 0, 0, 1},             // zero right row
        {1, 0, 0, 0, 1, 0, 0, 0, 0},             // zero viewing row
        {0, 0, 2, 0, 1, 0, 0, 0, 1},             // rows 0 and 2 parallel
        {0, 0, 0, 0, 0, 0, 0, 0, 0},             // all zero
        {NAN, 0, 0, 0, 1, 0, 0, 0, 1},           // not a number
        {1e308, 1e308, 0, 0, 1, 0, 0, 0, 1e308}, // lengths overflow
    };
    for (const auto& c : cases) {
        std::copy(c, c + 9, Camera.MatrixSlots[3].m);
        RefreshSlot(3);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(Camera.MatrixSlots[3].m[i], (i % 4) == 0 ? 1.0 : 0.0) << i;
            EXPECT_EQ(Camera.MatrixSlots[3].fixed[i], (i % 4) == 0 ? 16384 : 0) << i;
        }
    }
}

} // namespace
