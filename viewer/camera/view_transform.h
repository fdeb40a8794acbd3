// The per-frame fixed-point view transform and the camera position.
#pragma once

#include <cstdint>

struct ViewTransformRecord {
    int16_t rot[3][3];     // rot[i][j]: share of world axis i in camera axis j, 2.14
    int16_t rotYScaled[3]; // rot[i][1] * 5/6
    int16_t offset[3];     // camera-space coordinates of the world origin
    int16_t offsetYScaled; // offset[1] * 5/6
};

// Sets CameraPosInt from CameraPos (truncated toward zero, low 16 bits).
void UpdateCameraPosInt();

// Puts the camera at a whole-numbered position: CameraPosInt and CameraPos.
void PlaceCamera(int16_t x, int16_t y, int16_t z);

// ViewTransform from the fixed copies of two matrix slots and CameraPosInt:
// a is the camera's slot, b the model's (the frame passes 0 and 1). In
// flight mode the look offset (slot 2) goes in front of slot a first.
void ComposeViewTransform(int a, int b);
