// The per-frame integer view transform: camera slot, model slot and camera
// position folded into 2.14 fixed point, so that the renderers project with
// 16-bit multiplications and 14-bit shifts only.
#include "viewer/camera/view_transform.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/frame/shared_state.h"

namespace {

// 5/6 as a double: makes up for the non-square pixels of the 320 x 200 screen.
constexpr double PixelAspect = 0.8333333333333334;

// Row a of one fixed array dotted with the vector v: three 32-bit products,
// each shifted by 14 (rounding toward minus infinity), summed with 16-bit wrap.
int16_t DotShift14(const int16_t* row, const int16_t* v) {
    return Wrap16(MulShift14(row[0], v[0]) + MulShift14(row[1], v[1]) + MulShift14(row[2], v[2]));
}

int16_t ScaleAspect(int16_t v) {
    return TruncToInt16(v * PixelAspect);
}

} // namespace

void UpdateCameraPosInt() {
    for (int i = 0; i < 3; ++i) {
        Camera.CameraPosInt[i] = TruncToInt16(Camera.CameraPos[i]);
    }
}

void PlaceCamera(int16_t x, int16_t y, int16_t z) {
    Camera.CameraPosInt[0] = x;
    Camera.CameraPosInt[1] = y;
    Camera.CameraPosInt[2] = z;
    Camera.CameraPos[0] = x;
    Camera.CameraPos[1] = y;
    Camera.CameraPos[2] = z;
}

void ComposeViewTransform(int a, int b) {
    if (Shared.FlightMode != 0) {
        // The look offset goes in front of the camera orientation.
        MultiplySlots(7, 2, 0);
        RefreshSlot(7);
        a = 7;
    }
    const int16_t* camera = Camera.MatrixSlots[a].fixed;
    const int16_t* model = Camera.MatrixSlots[b].fixed;

    // rot = B x transpose(A): row i of the model dotted with row j of the camera.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Camera.ViewTransform.rot[i][j] = DotShift14(model + 3 * i, camera + 3 * j);
        }
        Camera.ViewTransform.rotYScaled[i] = ScaleAspect(Camera.ViewTransform.rot[i][1]);
    }

    // offset = A x (-p): the world origin seen from the camera; -(-32768) wraps.
    const int16_t negated[3] = {Wrap16(-Camera.CameraPosInt[0]), Wrap16(-Camera.CameraPosInt[1]),
                                Wrap16(-Camera.CameraPosInt[2])};
    for (int j = 0; j < 3; ++j) {
        Camera.ViewTransform.offset[j] = DotShift14(camera + 3 * j, negated);
    }
    Camera.ViewTransform.offsetYScaled = ScaleAspect(Camera.ViewTransform.offset[1]);
}
