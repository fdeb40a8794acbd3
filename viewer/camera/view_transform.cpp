// The per-frame integer view transform: camera slot, model slot and camera
// position folded into 2.14 fixed point, so that the renderers project with
// 16-bit multiplications and 14-bit shifts only.
#include "viewer/camera/view_transform.h"

#include "common/arith.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/frame/shared_state.h"

ViewTransformRecord ViewTransform = {};
double CameraPos[3] = {0.0, 2000.0, -6000.0};
int16_t CameraPosInt[3] = {0, 2000, -6000};

void ResetCamera() {
    ViewTransform = {};
    PlaceCamera(0, 2000, -6000);
}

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
        CameraPosInt[i] = TruncToInt16(CameraPos[i]);
    }
}

void PlaceCamera(int16_t x, int16_t y, int16_t z) {
    CameraPosInt[0] = x;
    CameraPosInt[1] = y;
    CameraPosInt[2] = z;
    CameraPos[0] = x;
    CameraPos[1] = y;
    CameraPos[2] = z;
}

void ComposeViewTransform(int a, int b) {
    if (FlightMode != 0) {
        // The look offset goes in front of the camera orientation.
        MultiplySlots(7, 2, 0);
        RefreshSlot(7);
        a = 7;
    }
    const int16_t* camera = MatrixSlots[a].fixed;
    const int16_t* model = MatrixSlots[b].fixed;

    // rot = B x transpose(A): row i of the model dotted with row j of the camera.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            ViewTransform.rot[i][j] = DotShift14(model + 3 * i, camera + 3 * j);
        }
        ViewTransform.rotYScaled[i] = ScaleAspect(ViewTransform.rot[i][1]);
    }

    // offset = A x (-p): the world origin seen from the camera; -(-32768) wraps.
    const int16_t negated[3] = {Wrap16(-CameraPosInt[0]), Wrap16(-CameraPosInt[1]),
                                Wrap16(-CameraPosInt[2])};
    for (int j = 0; j < 3; ++j) {
        ViewTransform.offset[j] = DotShift14(camera + 3 * j, negated);
    }
    ViewTransform.offsetYScaled = ScaleAspect(ViewTransform.offset[1]);
}
