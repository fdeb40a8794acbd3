// The eight orientation matrix slots and their rotations.
#pragma once

#include <cstdint>

struct MatrixSlot {
    int16_t fixed[9]; // m in 2.14 fixed point, row-major (16384 = 1.0)
    double m[9];      // the master copy, row-major
};

inline constexpr MatrixSlot IdentitySlot = {
    {16384, 0, 0, 0, 16384, 0, 0, 0, 16384},
    {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0},
};

// The slots are Camera.MatrixSlots (camera_state.h). Rows of a camera slot:
// 0 right, 1 up, 2 the viewing direction.

// Slot k := the identity.
void ResetSlot(int k);

// Rows of m rebuilt as an orthonormal right-handed set keeping the direction
// of row 2; a degenerate m becomes the identity.
void Orthonormalize(double m[9]);

// Orthonormalizes slot k's doubles and sets its fixed copy from them.
void RefreshSlot(int k);

// Slot d's doubles := slot p x slot q (d may be p or q).
void MultiplySlots(int d, int p, int q);

// Slot d's doubles := slot p x transpose(slot q).
void MultiplySlotsTransposed(int d, int p, int q);

// `angle` degrees in radians as the original computes them: angle x pi / 180
// with pi as a double, in extended precision, rounded to double once.
double RotationRadians(int16_t angle);

// RotSin and RotCos of an angle in whole degrees.
void SetRotationAngle(int16_t angle);

// Turns slot k by `angle` degrees about its own x, y or z axis.
void RotateOwnX(int16_t angle, int k);
void RotateOwnY(int16_t angle, int k);
void RotateOwnZ(int16_t angle, int k);

// Turns slot k by `angle` degrees about the x, y or z axis of the reference
// slot: the model (1) for the camera, the camera (0) for every other slot.
void RotateRefX(int16_t angle, int k);
void RotateRefY(int16_t angle, int k);
void RotateRefZ(int16_t angle, int k);

// RotateRefY by an angle in radians (the bank turn of flight mode).
void RotateRefYRadians(double angle, int k);
