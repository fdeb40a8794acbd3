// The eight orientation matrix slots and their rotations.
#pragma once

#include <cstdint>

struct MatrixSlot {
    int16_t fixed[9]; // m in 2.14 fixed point, row-major (16384 = 1.0)
    double m[9];      // the master copy, row-major
};

// 0 camera, 1 model, 2 flight-mode look offset, 3..5 spare, 6 and 7 scratch.
extern MatrixSlot MatrixSlots[8];

extern double RotSin;
extern double RotCos;

void ResetSlot(int k);
void Orthonormalize(double m[9]);
void RefreshSlot(int k);
void MultiplySlots(int d, int p, int q);
void MultiplySlotsTransposed(int d, int p, int q);
// angle degrees in radians as the original computes them: angle x pi / 180
// with pi as a double, in extended precision, rounded to double once.
double RotationRadians(int16_t angle);
// RotSin and RotCos of an angle in degrees.
void SetRotationAngle(int16_t angle);
void RotateOwnX(int16_t angle, int k);
void RotateOwnY(int16_t angle, int k);
void RotateOwnZ(int16_t angle, int k);
void RotateRefX(int16_t angle, int k);
void RotateRefY(int16_t angle, int k);
void RotateRefZ(int16_t angle, int k);
void RotateRefYRadians(double angle, int k);
