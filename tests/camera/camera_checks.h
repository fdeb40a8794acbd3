// Small helpers the camera tests share.
#pragma once

#include <gtest/gtest.h>

#include "viewer/camera/camera_state.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_steering.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/shared_state.h"

// Every camera and control value back to its program-start value.
inline void ResetCameraState() {
    Camera = {};
    Shared = {};
}

// The camera of program start: pitched down by 14 degrees.
inline void StartCamera() {
    RotateRefX(-14, 0);
}

inline void ExpectSlotNear(const MatrixSlot& actual, const MatrixSlot& expected, double tolerance) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "m[" << i << "]";
    }
}

inline void ExpectSlotEqual(const MatrixSlot& actual, const MatrixSlot& expected) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actual.m[i], expected.m[i]) << "m[" << i << "]";
        EXPECT_EQ(actual.fixed[i], expected.fixed[i]) << "fixed[" << i << "]";
    }
}
