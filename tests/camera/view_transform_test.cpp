/*
 * Checks how camera matrix slots and a camera position become the fixed-point view transform, in
 * which 16384 stands for 1.0. The tests set up slots through the rotation calls or write their
 * fixed values directly, call ComposeViewTransform, then read the record it leaves in the global
 * Camera. Since each call overwrites that one record, tests comparing two transforms copy the
 * first. A position set as a double reaches the transform only after UpdateCameraPosInt.
 */
#include "viewer/camera/view_transform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/arith.h"
#include "tests/camera/camera_checks.h"

namespace {

class ViewTransformTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetCameraState(); }
};

// Fills a slot row by row, and only its fixed values. There is no bounds check, so a list must not
// exceed the nine entries of a matrix.
void SetFixed(int k, std::initializer_list<int16_t> values) {
    int i = 0;
    for (int16_t v : values) {
        Camera.MatrixSlots[k].fixed[i++] = v;
    }
}

void ExpectRot(const int16_t (&expected)[9]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(Camera.ViewTransform.rot[i][j], expected[3 * i + j]) << i << "," << j;
        }
    }
}

// Compares plain differences, so two values on either side of a 16-bit wrap would count as far
// apart.
void ExpectWithinOne(const ViewTransformRecord& a, const ViewTransformRecord& b) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_LE(std::abs(a.rot[i][j] - b.rot[i][j]), 1) << "rot " << i << "," << j;
        }
        EXPECT_LE(std::abs(a.rotYScaled[i] - b.rotYScaled[i]), 1) << "rotYScaled " << i;
        EXPECT_LE(std::abs(a.offset[i] - b.offset[i]), 1) << "offset " << i;
    }
    EXPECT_LE(std::abs(a.offsetYScaled - b.offsetYScaled), 1);
}

TEST_F(ViewTransformTest, IdentitySlotsAtTheStartPosition) {
    ComposeViewTransform(0, 1);
    ExpectRot({16384, 0, 0, 0, 16384, 0, 0, 0, 16384});
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[0], 0);
    // The scale is 5/6 with the fraction dropped: 16384 x 5 / 6 = 13653.3.
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[1], 13653);
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[2], 0);
    EXPECT_EQ(Camera.ViewTransform.offset[0], 0);
    EXPECT_EQ(Camera.ViewTransform.offset[1], -2000);
    EXPECT_EQ(Camera.ViewTransform.offset[2], 6000);
    // The scaling truncates toward zero: -2000 x 5 / 6 = -1666.7 gives -1666, where rounding down
    // would give -1667.
    EXPECT_EQ(Camera.ViewTransform.offsetYScaled, -1666);
}

TEST_F(ViewTransformTest, StartState) {
    StartCamera();
    ComposeViewTransform(0, 1);
    // A 14 degree tilt about X: cos and sin times 16384 are 15897 and 3963 once truncated.
    ExpectRot({16384, 0, 0, 0, 15897, -3963, 0, 3963, 15897});
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[0], 0);
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[1], 13247);
    // Positive because rotYScaled follows the second column of rot, here rot[2][1] = 3963, and not
    // its second row.
    EXPECT_EQ(Camera.ViewTransform.rotYScaled[2], 3302);
    EXPECT_EQ(Camera.ViewTransform.offset[0], 0);
    // The position is negated before the products are shifted: -2000 x 15897 >> 14 = -1941 and
    // 6000 x 3963 >> 14 = 1451, together -490. Negating the finished sum would give -488.
    EXPECT_EQ(Camera.ViewTransform.offset[1], -490);
    EXPECT_EQ(Camera.ViewTransform.offset[2], 6304);
    EXPECT_EQ(Camera.ViewTransform.offsetYScaled, -408);
}

// Each product is shifted on its own, rounding toward minus infinity, and the
// three terms wrap at 16 bits.
TEST_F(ViewTransformTest, FixedPointProductsShiftAndWrap) {
    // -16384 x -16384 >> 14 and 16384 x 16384 >> 14 are exactly 16384.
    SetFixed(0, {-16384, 0, 0, 0, 16384, 0, 0, 0, 16384});
    SetFixed(1, {-16384, 0, 0, 0, 16384, 0, 0, 0, 16384});
    Camera.CameraPosInt[0] = 1;
    Camera.CameraPosInt[1] = 0;
    Camera.CameraPosInt[2] = 0;
    ComposeViewTransform(0, 1);
    EXPECT_EQ(Camera.ViewTransform.rot[0][0], 16384);
    EXPECT_EQ(Camera.ViewTransform.rot[1][1], 16384);
    // -16384 x -1 >> 14 = 1.
    EXPECT_EQ(Camera.ViewTransform.offset[0], 1);

    // -1 x 1 >> 14 is -1, not 0.
    SetFixed(0, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    SetFixed(1, {-1, 0, 0, 0, 16384, 0, 0, 0, 16384});
    ComposeViewTransform(0, 1);
    EXPECT_EQ(Camera.ViewTransform.rot[0][0], -1);
    EXPECT_EQ(Camera.ViewTransform.offset[0], -1);
    EXPECT_EQ(Camera.ViewTransform.rot[1][1], 1);

    // Three terms of 16384 sum to 49152, which wraps to -16384; the offset of
    // -(-32768), which wraps to -32768, is -32768.
    SetFixed(0, {16384, 16384, 16384, 0, 16384, 0, 0, 0, 16384});
    // Entry [0][0] gets three full terms only because rows are multiplied by rows; row by column
    // would give 16384 here.
    SetFixed(1, {16384, 16384, 16384, 0, 16384, 0, 0, 0, 16384});
    Camera.CameraPosInt[0] = -32768;
    ComposeViewTransform(0, 1);
    EXPECT_EQ(Camera.ViewTransform.rot[0][0], -16384);
    EXPECT_EQ(Camera.ViewTransform.offset[0], -32768);
}

TEST_F(ViewTransformTest, CameraPosIntTruncatesAndWraps) {
    struct Case {
        double pos;
        int16_t expected;
    };
    const Case cases[] = {
        {0.9, 0},         {-0.9, 0},         {2000.7, 2000},    {-6000.7, -6000},
        {32767.9, 32767}, {32768.0, -32768}, {40000.5, -25536}, {-40000.5, 25536},
        {70000.9, 4464},  {1e30, 0},         {-1e300, 0},
    };
    for (const Case& c : cases) {
        Camera.CameraPos[0] = c.pos;
        Camera.CameraPos[1] = -c.pos;
        UpdateCameraPosInt();
        EXPECT_EQ(Camera.CameraPosInt[0], c.expected) << c.pos;
        // Truncation toward zero is symmetric, so the negated position must give the negated
        // result. Wrap16 is needed for 32768.0, where -(-32768) does not fit in 16 bits.
        EXPECT_EQ(Camera.CameraPosInt[1], Wrap16(-c.expected)) << -c.pos;
    }
}

// With no look offset, flight mode's freshly composed slot 7 gives the free
// mode's transform to within one unit.
TEST_F(ViewTransformTest, FlightModeWithoutLookOffsetMatchesFreeMode) {
    const int16_t turns[][3] = {{-14, 0, 0}, {-14, 37, 0}, {23, -118, 41}, {-80, 5, -170}};
    for (const auto& t : turns) {
        // Must also bring FlightMode back to 0, because the previous round left it at 1 and the
        // first compose below is the free mode one.
        ResetCameraState();
        RotateRefX(t[0], 0);
        RotateRefY(t[1], 0);
        RotateOwnZ(t[2], 0);
        Camera.CameraPos[0] = 1234.5;
        UpdateCameraPosInt();
        ComposeViewTransform(0, 1);
        const ViewTransformRecord free = Camera.ViewTransform;
        Shared.FlightMode = 1;
        ComposeViewTransform(0, 1);
        ExpectWithinOne(Camera.ViewTransform, free);
    }
}

TEST_F(ViewTransformTest, FlightModePutsTheLookOffsetInFront) {
    StartCamera();
    RotateOwnY(-40, 2);
    RotateOwnX(10, 2);
    // Free mode with the product in a spare slot is what flight mode must give.
    MultiplySlots(3, 2, 0);
    // Slot 3 is refreshed after the multiplication so that its fixed values match the new product
    // before they are composed and compared.
    RefreshSlot(3);
    ComposeViewTransform(3, 1);
    const ViewTransformRecord expected = Camera.ViewTransform;
    Shared.FlightMode = 1;
    ComposeViewTransform(0, 1);
    // An exact match is required here, unlike the one-unit tolerance above, as both sides start
    // from the same product of slots 2 and 0.
    EXPECT_EQ(std::memcmp(&Camera.ViewTransform, &expected, sizeof expected), 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Camera.MatrixSlots[7].fixed[i], Camera.MatrixSlots[3].fixed[i]);
    }
}

} // namespace
