#include "viewer/camera/keyboard_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/camera/camera_checks.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"

namespace {

class KeyboardControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Machine = {}; // vector 9 is the BIOS keyboard handler
        ResetCameraState();
    }
};

// A key typed through the BIOS handler: make code, then break code.
void Tap(uint8_t make) {
    MachineKeyboardByte(make);
    MachineKeyboardByte(static_cast<uint8_t>(make | ScanReleaseBit));
}

// One frame of controls with the given keys held.
int16_t FrameWithKeys(std::initializer_list<uint8_t> held) {
    for (uint8_t k : held) {
        Shared.KeyState[k] = 1;
    }
    const int16_t result = ReadControls();
    for (uint8_t k : held) {
        Shared.KeyState[k] = 0;
    }
    return result;
}

TEST_F(KeyboardControlsTest, ZoomInAndOutSequences) {
    const std::vector<int16_t> in = {241, 264, 290, 318, 349, 383, 420, 461,
                                     506, 555, 609, 669, 734, 800, 800};
    for (int16_t expected : in) {
        FrameWithKeys({ScanZ});
        EXPECT_EQ(Camera.FocalLength, expected);
    }
    const std::vector<int16_t> out = {732, 670, 613, 561, 513, 469, 429, 392,
                                      358, 327, 299, 273, 249, 227, 220, 220};
    for (int16_t expected : out) {
        FrameWithKeys({ScanX});
        EXPECT_EQ(Camera.FocalLength, expected);
    }
    FrameWithKeys({ScanZ, ScanX}); // only Z acts
    EXPECT_EQ(Camera.FocalLength, 241);
}

TEST_F(KeyboardControlsTest, LightKeysWrapClampAndAlwaysAskForShading) {
    struct Case {
        uint8_t key;
        int16_t azimuth, elevation;       // before
        int16_t newAzimuth, newElevation; // after
    };
    const Case cases[] = {
        {ScanF2, 350, 40, 0, 40}, {ScanF2, 60, 40, 70, 40}, {ScanF1, 0, 40, 350, 40},
        {ScanF1, 60, 40, 50, 40}, {ScanF3, 60, 90, 60, 90}, {ScanF3, 60, 85, 60, 90},
        {ScanF4, 60, 0, 60, 0},   {ScanF4, 60, 5, 60, 0},
    };
    for (const Case& c : cases) {
        Shared.LightAzimuth = c.azimuth;
        Shared.LightElevation = c.elevation;
        Camera.ReshadeFlag = 0;
        FrameWithKeys({c.key});
        EXPECT_EQ(Shared.LightAzimuth, c.newAzimuth) << int(c.key) << " from " << c.azimuth;
        EXPECT_EQ(Shared.LightElevation, c.newElevation) << int(c.key) << " from " << c.elevation;
        EXPECT_EQ(Camera.ReshadeFlag, 1);
    }
    Camera.ReshadeFlag = 0;
    FrameWithKeys({});
    EXPECT_EQ(Camera.ReshadeFlag, 0);
}

TEST_F(KeyboardControlsTest, FlightSpeedLimitsAndShiftTargetsTheModel) {
    Camera.FlightSpeed = 495;
    FrameWithKeys({ScanLeftShift});
    EXPECT_EQ(Camera.FlightSpeed, 500);
    FrameWithKeys({ScanLeftShift});
    EXPECT_EQ(Camera.FlightSpeed, 500);
    Camera.FlightSpeed = -495;
    FrameWithKeys({ScanRightShift});
    EXPECT_EQ(Camera.FlightSpeed, -500);

    // With a Shift key the turning keys turn the model; moving keys still move
    // along the camera's rows.
    StartCamera();
    const MatrixSlot camera = Camera.MatrixSlots[0];
    FrameWithKeys({ScanRightShift, ScanJ, ScanUp});
    ExpectSlotEqual(Camera.MatrixSlots[0], camera);
    EXPECT_NEAR(Camera.MatrixSlots[1].m[6], -std::sin(1 * std::acos(-1.0) / 180), 1e-15);
    EXPECT_NEAR(Camera.CameraPos[1], 2000.0 + 5 * camera.m[7], 1e-9);
    EXPECT_NEAR(Camera.CameraPos[2], -6000.0 + 5 * camera.m[8], 1e-9);
}

// Each turning key calls its rotation with + or - the step on the target slot.
TEST_F(KeyboardControlsTest, TurningKeysCallTheirRotations) {
    struct Case {
        uint8_t key;
        void (*rotate)(int16_t, int);
        int16_t angle;
    };
    const Case cases[] = {
        {ScanK, RotateOwnX, 1},  {ScanI, RotateOwnX, -1}, {ScanJ, RotateOwnY, 1},
        {ScanL, RotateOwnY, -1}, {ScanU, RotateOwnZ, -1}, {ScanO, RotateOwnZ, 1},
        {ScanS, RotateRefX, 1},  {ScanW, RotateRefX, -1}, {ScanA, RotateRefY, 1},
        {ScanD, RotateRefY, -1}, {ScanQ, RotateRefZ, -1}, {ScanE, RotateRefZ, 1},
    };
    for (const Case& c : cases) {
        ResetCameraState();
        StartCamera();
        RotateOwnY(20, 1);
        c.rotate(c.angle, 0);
        const MatrixSlot expected = Camera.MatrixSlots[0];
        ResetCameraState();
        StartCamera();
        RotateOwnY(20, 1);
        FrameWithKeys({c.key});
        ExpectSlotEqual(Camera.MatrixSlots[0], expected);
        EXPECT_EQ(Camera.SpeedRamp, 1) << int(c.key);
    }
}

TEST_F(KeyboardControlsTest, MovingKeysMoveAlongCameraRows) {
    struct Case {
        uint8_t key;
        int16_t dx, dy, dz; // with the camera slot the identity
    };
    const Case cases[] = {{ScanDown, 0, 0, -5},       {ScanUp, 0, 0, 5},
                          {ScanLeft, -5, 0, 0},       {ScanRight, 5, 0, 0},
                          {ScanKeypadMinus, 0, 5, 0}, {ScanKeypadPlus, 0, -5, 0}};
    for (const Case& c : cases) {
        ResetCameraState();
        FrameWithKeys({c.key});
        EXPECT_EQ(Camera.CameraPos[0], c.dx);
        EXPECT_EQ(Camera.CameraPos[1], 2000.0 + c.dy);
        EXPECT_EQ(Camera.CameraPos[2], -6000.0 + c.dz);
        EXPECT_EQ(Camera.CameraPosInt[1], 2000 + c.dy);
        EXPECT_EQ(Camera.CameraPosInt[2], -6000 + c.dz);
    }
}

// One key held: the ramp rises by 1 a frame; fast steps from the seventh frame.
TEST_F(KeyboardControlsTest, SpeedRampReachesFastStepsAtTheSeventhFrame) {
    for (int frame = 1; frame <= 9; ++frame) {
        const double z = Camera.CameraPos[2];
        FrameWithKeys({ScanUp});
        EXPECT_EQ(Camera.CameraPos[2] - z, frame < 7 ? 5.0 : 30.0) << "frame " << frame;
        EXPECT_EQ(Camera.SpeedRamp, frame < 6 ? frame : 6);
    }
    // Released, it falls by 1 a frame.
    FrameWithKeys({});
    EXPECT_EQ(Camera.SpeedRamp, 5);

    ResetCameraState();
    for (int frame = 1; frame <= 8; ++frame) {
        const double heading = std::atan2(Camera.MatrixSlots[0].m[6], Camera.MatrixSlots[0].m[8]);
        FrameWithKeys({ScanJ});
        const double turned =
            heading - std::atan2(Camera.MatrixSlots[0].m[6], Camera.MatrixSlots[0].m[8]);
        EXPECT_NEAR(turned * 180 / std::acos(-1.0), frame < 7 ? 1.0 : 4.0, 1e-9) << frame;
    }

    // Two keys: +3 a frame, and a turning key already makes the move fast.
    ResetCameraState();
    FrameWithKeys({ScanK, ScanUp});
    EXPECT_EQ(Camera.SpeedRamp, 3);
    FrameWithKeys({ScanK, ScanUp});
    EXPECT_EQ(Camera.SpeedRamp, 6);
    ResetCameraState();
    Camera.SpeedRamp = 4;
    const double z = Camera.CameraPos[2];
    FrameWithKeys({ScanI, ScanUp}); // 4 + 2 = 6 > 5 before the move
    EXPECT_NEAR(Camera.CameraPos[2] - z, 30 * Camera.MatrixSlots[0].m[8], 1e-9);
}

// Home: reset camera at height 1000 pitched by -9 degrees; the light, the
// modes and altitude hold stay.
TEST_F(KeyboardControlsTest, HomeRestoresTheResetCamera) {
    RotateRefX(-9, 0);
    const MatrixSlot pitched = Camera.MatrixSlots[0];
    ResetSlot(0);
    RotateOwnY(40, 0);
    const MatrixSlot turnedCamera = Camera.MatrixSlots[0];
    RotateRefX(-9, 0); // about the terrain's x axis, slot 1 being reset first
    const MatrixSlot turnedPitched = Camera.MatrixSlots[0];

    for (bool shift : {false, true}) {
        ResetCameraState();
        Camera.MatrixSlots[0] = turnedCamera;
        RotateOwnX(25, 1);
        RotateOwnZ(5, 2);
        Camera.CameraPos[0] = 333.0;
        UpdateCameraPosInt();
        Camera.FocalLength = 555;
        Camera.FlightSpeed = 120;
        Shared.LightAzimuth = 200;
        Shared.RenderMode = 1;
        Camera.AltitudeHold = 1;
        if (shift) {
            FrameWithKeys({ScanLeftShift, ScanHome});
            // The camera slot is kept and pitched a further -9 degrees.
            ExpectSlotEqual(Camera.MatrixSlots[0], turnedPitched);
        } else {
            FrameWithKeys({ScanHome});
            ExpectSlotEqual(Camera.MatrixSlots[0], pitched);
        }
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(Camera.MatrixSlots[1].m[i], (i % 4) == 0 ? 1.0 : 0.0);
            EXPECT_EQ(Camera.MatrixSlots[2].m[i], (i % 4) == 0 ? 1.0 : 0.0);
        }
        EXPECT_EQ(Camera.CameraPos[0], 0.0);
        EXPECT_EQ(Camera.CameraPos[1], 1000.0);
        EXPECT_EQ(Camera.CameraPos[2], -6000.0);
        EXPECT_EQ(Camera.CameraPosInt[0], 0);
        EXPECT_EQ(Camera.CameraPosInt[1], 1000);
        EXPECT_EQ(Camera.CameraPosInt[2], -6000);
        EXPECT_EQ(Camera.FocalLength, 220);
        EXPECT_EQ(Camera.FlightSpeed, 30); // also after Shift added 10
        EXPECT_EQ(Shared.LightAzimuth, 200);
        EXPECT_EQ(Shared.RenderMode, 1);
        EXPECT_EQ(Camera.AltitudeHold, 1);
    }
}

TEST_F(KeyboardControlsTest, ResultIsTheLastCharacterOrEscOrMinusOne) {
    EXPECT_EQ(FrameWithKeys({}), -1);
    EXPECT_EQ(FrameWithKeys({ScanEsc}), 27);

    // Two Spaces in one frame toggle once.
    Tap(ScanSpace);
    Tap(ScanSpace);
    EXPECT_EQ(ReadControls(), 32);
    EXPECT_EQ(Shared.RenderMode, 1);
    EXPECT_FALSE(BiosKeyWaiting());

    // A Space followed by a cursor key's repeat is lost: the repeat reads as
    // 0 then its scan code, and the scan code is the last character.
    Tap(ScanSpace);
    MachineKeyboardByte(ScanUp);
    MachineKeyboardByte(ScanUp);
    EXPECT_EQ(ReadControls(), ScanUp);
    EXPECT_EQ(Shared.RenderMode, 1);
    MachineKeyboardByte(ScanUp | ScanReleaseBit);

    // Upper-case C does nothing; lower-case c toggles the hidden colour.
    MachineKeyboardByte(ScanLeftShift);
    Tap(ScanC);
    MachineKeyboardByte(ScanLeftShift | ScanReleaseBit);
    EXPECT_EQ(ReadControls(), 67);
    EXPECT_EQ(Shared.HiddenColor, 0);
    Tap(ScanC);
    EXPECT_EQ(ReadControls(), 99);
    EXPECT_EQ(Shared.HiddenColor, 0x0101);
    Tap(ScanC);
    ReadControls();
    EXPECT_EQ(Shared.HiddenColor, 0);

    // Esc held with a character waiting: the character wins this frame, Esc
    // the next.
    Shared.KeyState[ScanEsc] = 1;
    Tap(Scan0);
    EXPECT_EQ(ReadControls(), 48);
    EXPECT_EQ(Camera.AltitudeHold, 1);
    EXPECT_EQ(ReadControls(), 27);
}

// Entering flight mode folds the model into the camera; the picture stays.
TEST_F(KeyboardControlsTest, EnterTwiceLeavesThePictureUnchanged) {
    StartCamera();
    RotateOwnY(35, 1);
    RotateRefX(-20, 1);
    RotateOwnZ(12, 1);
    RotateOwnY(-10, 2); // a stale look offset: entering flight mode clears it
    ComposeViewTransform(0, 1);
    const ViewTransformRecord before = Camera.ViewTransform;

    for (int press = 1; press <= 2; ++press) {
        Tap(ScanEnter);
        EXPECT_EQ(ReadControls(), 13);
        EXPECT_EQ(Shared.FlightMode, press == 1 ? 1 : 0);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(Camera.MatrixSlots[1].fixed[i], (i % 4) == 0 ? 16384 : 0);
            EXPECT_EQ(Camera.MatrixSlots[2].fixed[i], (i % 4) == 0 ? 16384 : 0);
        }
        // Before the fold the model turn went through three floored fixed-point
        // products per value; after it, through doubles: a few units apart.
        ComposeViewTransform(0, 1);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_LE(std::abs(Camera.ViewTransform.rot[i][j] - before.rot[i][j]), 3) << i << j;
            }
            EXPECT_LE(std::abs(Camera.ViewTransform.rotYScaled[i] - before.rotYScaled[i]), 3);
            EXPECT_LE(std::abs(Camera.ViewTransform.offset[i] - before.offset[i]), 3) << i;
        }
        EXPECT_LE(std::abs(Camera.ViewTransform.offsetYScaled - before.offsetYScaled), 3);
    }
}

} // namespace
