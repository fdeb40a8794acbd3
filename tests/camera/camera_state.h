// Puts every camera and control global back to its program-start value, and
// small helpers the camera tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/mouse_steering.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/shared_state.h"

// Works on globals that outlive a test, so it has to run before each one. It leaves the camera
// slot level; the pitch comes only from a later StartCamera.
inline void ResetCameraState() {
    for (int k = 0; k < 8; ++k) {
        ResetSlot(k);
    }
    // Sine and cosine of a zero angle, matching the identity slots.
    RotSin = 0.0;
    RotCos = 1.0;
    CameraPos[0] = 0.0;
    CameraPos[1] = 2000.0;
    CameraPos[2] = -6000.0;
    // Has to follow the three writes above, since the integer position is derived from CameraPos.
    UpdateCameraPosInt();
    ViewTransform = {};
    SpeedRamp = 0;
    FlightSpeed = 30;
    FocalLength = 220;
    LightAzimuth = 60;
    LightElevation = 40;
    ReshadeFlag = 0;
    AltitudeHold = 0;
    RenderMode = 0;
    FlightMode = 0;
    HiddenColor = 0;
    MousePresent = 0;
    std::memset(KeyState, 0, sizeof KeyState);
    MickeyX = 0;
    MickeyY = 0;
    MouseButtons = 0;
    PitchInvert = 0;
    MouseState = {};
}

// The camera of program start: pitched down by 14 degrees.
inline void StartCamera() {
    // Turns slot 0 from where it stands, with slot 1 as reference, so reset both first: a second
    // call would give 28 degrees.
    RotateRefX(-14, 0);
}

// Compares m alone; fixed is left to ExpectSlotEqual.
inline void ExpectSlotNear(const MatrixSlot& actual, const MatrixSlot& expected, double tolerance) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "m[" << i << "]";
    }
}

// Exact even for the doubles, so it suits slots built by the same sequence of turns; another order
// may round differently.
inline void ExpectSlotEqual(const MatrixSlot& actual, const MatrixSlot& expected) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actual.m[i], expected.m[i]) << "m[" << i << "]";
        EXPECT_EQ(actual.fixed[i], expected.fixed[i]) << "fixed[" << i << "]";
    }
}
