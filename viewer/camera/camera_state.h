// The camera's state: the matrix slots and the turn in progress, the view
// transform and the camera position, what the keyboard controls keep, and the
// mouse steering's counts and last query.
#pragma once

#include <cstdint>

#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/view_transform.h"

struct CameraState {
    // 0 camera, 1 model, 2 flight-mode look offset, 3..5 spare, 6 and 7
    // scratch; every slot the identity at program start.
    MatrixSlot MatrixSlots[8] = {IdentitySlot, IdentitySlot, IdentitySlot, IdentitySlot,
                                 IdentitySlot, IdentitySlot, IdentitySlot, IdentitySlot};
    // Sine and cosine of the turn in progress (SetRotationAngle sets them).
    double RotSin = 0.0;
    double RotCos = 1.0;

    ViewTransformRecord ViewTransform = {};
    double CameraPos[3] = {0.0, 2000.0, -6000.0}; // x, y (height), z in world units
    int16_t CameraPosInt[3] = {0, 2000, -6000};   // CameraPos truncated, low 16 bits

    // 0..6 between frames: +2 per held turning or moving key, -1 a frame;
    // above 5 the keys turn and move in fast steps.
    int16_t SpeedRamp = 0;
    int16_t FlightSpeed = 30;  // world units per frame along the view in flight mode, -500..500
    int16_t FocalLength = 220; // projection distance in pixels, 220..800 (Z zooms in, X out)
    int16_t ReshadeFlag = 0;   // 1: the light moved this frame and the grid must be shaded again
    int16_t AltitudeHold = 0;  // 1: flight mode keeps the height (the digit 0 toggles)

    // Motion counts (mickeys) not yet spent: right positive, away from the
    // user positive; turning spends them in units of 16, moving in full.
    int16_t MickeyX = 0;
    int16_t MickeyY = 0;
    int16_t MouseButtons = 0; // of the last poll: bit 0 left, bit 1 right
    int16_t PitchInvert = 0;  // 1: flight-mode pitch inverted (a right click toggles)
    MouseStateRecord MouseState = {};
};

extern CameraState Camera;
