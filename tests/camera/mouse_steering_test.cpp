#include "viewer/camera/mouse_steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/camera/camera_checks.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/pc/machine.h"

namespace {

constexpr int LeftButton = 0;
constexpr int RightButton = 1;

class MouseSteeringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Machine = {};
        ResetCameraState();
        ASSERT_EQ(MouseReset(), 0);
        StartCamera();
    }
};

// Slot k after the given turns, the slot table otherwise left as it was.
template <typename Turns> MatrixSlot SlotAfter(int k, Turns turns) {
    MatrixSlot saved[8];
    std::copy(Camera.MatrixSlots, Camera.MatrixSlots + 8, saved);
    turns();
    const MatrixSlot result = Camera.MatrixSlots[k];
    std::copy(saved, saved + 8, Camera.MatrixSlots);
    return result;
}

TEST_F(MouseSteeringTest, ResetTellsWhetherADriverAnswers) {
    EXPECT_EQ(MouseReset(), 0);
    MachineSetMouseInstalled(false);
    EXPECT_EQ(MouseReset(), -1);
}

TEST_F(MouseSteeringTest, QueriesLoadTheDriverRegisters) {
    MachineMouseMotion(7, -3);
    EXPECT_EQ(MouseQuery(11), 0);
    EXPECT_EQ(Camera.MouseState.buttons, 0);
    EXPECT_EQ(Camera.MouseState.horizontal, 7);
    EXPECT_EQ(Camera.MouseState.vertical, -3);
    MachineMouseButton(LeftButton, true);
    MachineMouseButton(RightButton, true);
    EXPECT_EQ(MouseQuery(3), 0);
    EXPECT_EQ(Camera.MouseState.buttons, 3);
    EXPECT_EQ(MouseQuery(7), 1); // one right press since the last such call
    EXPECT_EQ(Camera.MouseState.buttons, 2);
    EXPECT_EQ(MouseQuery(7), 0);
}

// No button: 16 counts a degree, the remainder kept with its sign.
TEST_F(MouseSteeringTest, FreeTurnSpendsWholeUnitsOf16) {
    struct Case {
        int16_t dx, dy;       // driver counts (dy towards the user)
        int16_t yaw, pitch;   // degrees expected
        int16_t leftX, leftY; // accumulators after
    };
    const Case cases[] = {
        {47, 0, -2, 0, 15, 0},   // right turns right
        {-47, 0, 2, 0, -15, 0},  // left turns left
        {1000, 0, -19, 0, 8, 0}, // the limit cuts the turn, not the counts
        {0, -40, 0, 2, 0, 8},    // away from the user pitches up
        {0, 1000, 0, -19, 0, -8}, {15, -15, 0, 0, 15, 15}, // below one unit: nothing turns
    };
    for (const Case& c : cases) {
        ResetCameraState();
        StartCamera();
        const MatrixSlot expected = SlotAfter(0, [&] {
            if (c.yaw != 0) {
                RotateRefY(c.yaw, 0);
            }
            if (c.pitch != 0) {
                RotateOwnX(c.pitch, 0);
            }
        });
        MachineMouseMotion(c.dx, c.dy);
        SteerFree();
        ExpectSlotEqual(Camera.MatrixSlots[0], expected);
        EXPECT_EQ(Camera.MickeyX, c.leftX) << c.dx;
        EXPECT_EQ(Camera.MickeyY, c.leftY) << c.dy;
    }
    // Leftovers carry over: 15 + 1 make one more degree.
    ResetCameraState();
    StartCamera();
    MachineMouseMotion(15, 0);
    SteerFree();
    const MatrixSlot expected = SlotAfter(0, [] { RotateRefY(-1, 0); });
    MachineMouseMotion(1, 0);
    SteerFree();
    ExpectSlotEqual(Camera.MatrixSlots[0], expected);
    EXPECT_EQ(Camera.MickeyX, 0);
}

TEST_F(MouseSteeringTest, BothButtonsTurnTheModel) {
    const MatrixSlot expected = SlotAfter(1, [] {
        RotateOwnY(3, 1);
        RotateRefX(-2, 1);
    });
    const MatrixSlot camera = Camera.MatrixSlots[0];
    MachineMouseButton(LeftButton, true);
    MachineMouseButton(RightButton, true);
    MachineMouseMotion(50, -33);
    SteerFree();
    ExpectSlotEqual(Camera.MatrixSlots[1], expected);
    ExpectSlotEqual(Camera.MatrixSlots[0], camera);
    EXPECT_EQ(Camera.MickeyX, 2);
    EXPECT_EQ(Camera.MickeyY, 1);
}

TEST_F(MouseSteeringTest, LeftButtonMovesInTheViewPlaneWithAllCounts) {
    const double* m = Camera.MatrixSlots[0].m;
    MachineMouseButton(LeftButton, true);
    MachineMouseMotion(0, -10); // 10 counts away from the user
    SteerFree();
    EXPECT_DOUBLE_EQ(Camera.CameraPos[0], 0.0);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[1], 2000.0 + 10 * m[7]);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[2], -6000.0 + 10 * m[8]);
    EXPECT_EQ(Camera.CameraPosInt[1], static_cast<int16_t>(std::trunc(Camera.CameraPos[1])));
    EXPECT_EQ(Camera.CameraPosInt[2], static_cast<int16_t>(std::trunc(Camera.CameraPos[2])));
    EXPECT_NEAR(std::hypot(Camera.CameraPos[1] - 2000.0, Camera.CameraPos[2] + 6000.0), 10.0,
                1e-12);

    // Accumulated leftovers are spent too, and the accumulators emptied.
    MachineMouseButton(LeftButton, false);
    MachineMouseMotion(7, 0);
    SteerFree();
    MachineMouseButton(LeftButton, true);
    MachineMouseMotion(3, 0);
    SteerFree();
    EXPECT_DOUBLE_EQ(Camera.CameraPos[0], 10.0);
    EXPECT_EQ(Camera.MickeyX, 0);
    EXPECT_EQ(Camera.MickeyY, 0);
}

TEST_F(MouseSteeringTest, RightButtonRisesAlongTheTerrainHeightAxis) {
    MachineMouseButton(RightButton, true);
    MachineMouseMotion(-4, -25);
    SteerFree();
    // Straight up whatever the camera's pitch.
    EXPECT_DOUBLE_EQ(Camera.CameraPos[0], -4.0);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[1], 2025.0);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[2], -6000.0);
    EXPECT_EQ(Camera.CameraPosInt[1], 2025);
}

class FlightSteeringTest : public MouseSteeringTest {
  protected:
    void SetUp() override {
        MouseSteeringTest::SetUp();
        ResetSlot(0); // level, looking along +z
        Shared.FlightMode = 1;
    }
};

TEST_F(FlightSteeringTest, FliesForwardAtFlightSpeed) {
    SteerFlight();
    EXPECT_DOUBLE_EQ(Camera.CameraPos[0], 0.0);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[1], 2000.0);
    EXPECT_DOUBLE_EQ(Camera.CameraPos[2], -5970.0);
    EXPECT_EQ(Camera.CameraPosInt[2], -5970);
    Camera.FlightSpeed = -500;
    SteerFlight();
    EXPECT_DOUBLE_EQ(Camera.CameraPos[2], -6470.0); // backwards

    // Altitude hold keeps the height of a pitched camera.
    Camera.FlightSpeed = 30;
    RotateOwnX(20, 0);
    Camera.AltitudeHold = 1;
    SteerFlight();
    EXPECT_DOUBLE_EQ(Camera.CameraPos[1], 2000.0);
    EXPECT_NEAR(Camera.CameraPos[2], -6470.0 + 30 * std::cos(20 * std::numbers::pi / 180), 1e-9);
    Camera.AltitudeHold = 0;
    SteerFlight();
    EXPECT_NEAR(Camera.CameraPos[1], 2000.0 + 30 * std::sin(20 * std::numbers::pi / 180), 1e-9);
}

TEST_F(FlightSteeringTest, RolledCameraBanksIntoATurn) {
    RotateOwnZ(10, 0); // right row (cos 10, -sin 10, 0)
    const double angle = 0.05 * Camera.MatrixSlots[0].m[1];
    EXPECT_NEAR(angle, -0.00868, 1e-5);
    const MatrixSlot expected = SlotAfter(0, [&] { RotateRefYRadians(angle, 0); });
    Camera.FlightSpeed = 0;
    SteerFlight();
    ExpectSlotEqual(Camera.MatrixSlots[0], expected);
    // The view has turned right by about half a degree.
    EXPECT_NEAR(std::atan2(Camera.MatrixSlots[0].m[6], Camera.MatrixSlots[0].m[8]), -angle, 1e-6);
}

TEST_F(FlightSteeringTest, NoButtonRollsAndPitchesWithoutALimit) {
    // Roll 62 degrees (1000 counts, no limit), pitch 2, then the bank turn.
    const MatrixSlot expected = SlotAfter(0, [] {
        RotateOwnZ(62, 0);
        RotateOwnX(2, 0);
        RotateRefYRadians(0.05 * Camera.MatrixSlots[0].m[1], 0);
    });
    Camera.FlightSpeed = 0;
    MachineMouseMotion(1000, -32);
    SteerFlight();
    ExpectSlotEqual(Camera.MatrixSlots[0], expected);
    EXPECT_EQ(Camera.MickeyX, 8);
    EXPECT_EQ(Camera.MickeyY, 0);

    // PitchInvert turns motion away into a pitch down.
    ResetSlot(0);
    Camera.PitchInvert = 1;
    const MatrixSlot down = SlotAfter(0, [] { RotateOwnX(-2, 0); }); // level: no bank turn
    MachineMouseMotion(0, -32);
    SteerFlight();
    ExpectSlotEqual(Camera.MatrixSlots[0], down);
}

TEST_F(FlightSteeringTest, LeftButtonTurnsTheLookOffset) {
    const MatrixSlot expected = SlotAfter(2, [] {
        RotateOwnY(-3, 2);
        RotateOwnX(1, 2);
    });
    Camera.PitchInvert = 1; // does not apply to the look offset
    MachineMouseButton(LeftButton, true);
    MachineMouseMotion(50, -20);
    SteerFlight();
    ExpectSlotEqual(Camera.MatrixSlots[2], expected);
    EXPECT_EQ(Camera.MickeyX, 2);
    EXPECT_EQ(Camera.MickeyY, 4);
}

TEST_F(FlightSteeringTest, BothButtonsDiscardTheMotionButTheFlightGoesOn) {
    RotateOwnZ(10, 0);
    const MatrixSlot rolled = Camera.MatrixSlots[0];
    MachineMouseButton(LeftButton, true);
    MachineMouseButton(RightButton, true);
    MouseQuery(7); // take the press of the right button out of the count
    MachineMouseMotion(500, -500);
    SteerFlight();
    EXPECT_EQ(Camera.MickeyX, 0);
    EXPECT_EQ(Camera.MickeyY, 0);
    EXPECT_EQ(Camera.PitchInvert, 0);
    // Still turning because rolled, still flying forward.
    EXPECT_GT(Camera.MatrixSlots[0].m[6], rolled.m[6]);
    EXPECT_GT(Camera.CameraPos[2], -6000.0 + 29.0);
}

// A right click toggles PitchInvert and centres the look offset, whatever
// else is held; several clicks between two polls count once.
TEST_F(FlightSteeringTest, RightClickTogglesPitchInvertAndCentresTheLook) {
    RotateOwnY(30, 2);
    MachineMouseButton(RightButton, true);
    MachineMouseButton(RightButton, false);
    SteerFlight();
    EXPECT_EQ(Camera.PitchInvert, 1);
    EXPECT_EQ(Camera.MatrixSlots[2].fixed[0], 16384);
    EXPECT_EQ(Camera.MatrixSlots[2].m[2], 0.0);

    RotateOwnY(30, 2);
    MachineMouseButton(LeftButton, true);
    for (int i = 0; i < 3; ++i) {
        MachineMouseButton(RightButton, true);
        MachineMouseButton(RightButton, false);
    }
    SteerFlight();
    EXPECT_EQ(Camera.PitchInvert, 0);
    EXPECT_EQ(Camera.MatrixSlots[2].m[2], 0.0);

    SteerFlight(); // no press since the last poll
    EXPECT_EQ(Camera.PitchInvert, 0);
}

} // namespace
