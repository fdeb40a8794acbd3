// The keyboard controls, applied once per frame after the picture is shown:
// held keys from KeyState turn, move, zoom and relight; the last character
// typed in the BIOS keyboard buffer toggles a mode.
#include "viewer/camera/keyboard_controls.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/shared_state.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/pc.h"

namespace {

bool Held(uint8_t scan) {
    return Shared.KeyState[scan] != 0;
}

// A held turning key adds 2 to the speed ramp and turns the target slot.
void TurnIfHeld(uint8_t scan, void (*rotate)(int16_t angle, int k), int16_t angle, int target) {
    if (Held(scan)) {
        Camera.SpeedRamp = Wrap16(Camera.SpeedRamp + 2);
        rotate(angle, target);
    }
}

// Moving keys, in the order they are applied: a row of the camera slot and the
// direction along it.
struct MoveKey {
    uint8_t scan;
    int16_t sign;
    int row;
};
constexpr MoveKey MoveKeys[] = {
    {ScanDown, -1, 2}, {ScanUp, 1, 2},          {ScanLeft, -1, 0},
    {ScanRight, 1, 0}, {ScanKeypadMinus, 1, 1}, {ScanKeypadPlus, -1, 1},
};

constexpr int16_t FocalMin = 220;
constexpr int16_t FocalMax = 800;
constexpr int16_t FlightSpeedLimit = 500;

// Home: the reset camera, lower and less steep than the one of program start.
void ResetView(int target) {
    ResetSlot(target);
    ResetSlot(1);
    ResetSlot(2);
    PlaceCamera(0, 1000, -6000);
    RotateRefX(-9, 0);
    Camera.FocalLength = FocalMin;
    Camera.FlightSpeed = 30;
}

void ApplyLightKeys() {
    if (Held(ScanF2)) {
        Shared.LightAzimuth = Wrap16(Shared.LightAzimuth + 10);
        if (Shared.LightAzimuth > 359) {
            Shared.LightAzimuth = Wrap16(Shared.LightAzimuth - 360);
        }
        Camera.ReshadeFlag = 1;
    }
    if (Held(ScanF1)) {
        Shared.LightAzimuth = Wrap16(Shared.LightAzimuth - 10);
        if (Shared.LightAzimuth < 0) {
            Shared.LightAzimuth = Wrap16(Shared.LightAzimuth + 360);
        }
        Camera.ReshadeFlag = 1;
    }
    if (Held(ScanF3)) {
        Shared.LightElevation = Wrap16(Shared.LightElevation + 5);
        if (Shared.LightElevation > 90) {
            Shared.LightElevation = 90;
        }
        Camera.ReshadeFlag = 1;
    }
    if (Held(ScanF4)) {
        Shared.LightElevation = Wrap16(Shared.LightElevation - 5);
        if (Shared.LightElevation < 0) {
            Shared.LightElevation = 0;
        }
        Camera.ReshadeFlag = 1;
    }
}

void ApplyZoom() {
    // 18000 / 16384 = 1.0986 in, 15000 / 16384 = 0.9155 out; the product is
    // formed in 32 bits and the shift rounds toward minus infinity.
    if (Held(ScanZ)) {
        const int32_t f = Sar(Camera.FocalLength * int32_t{18000}, 14);
        Camera.FocalLength = Wrap16(f > FocalMax ? FocalMax : f);
    } else if (Held(ScanX)) {
        const int32_t f = Sar(Camera.FocalLength * int32_t{15000}, 14);
        Camera.FocalLength = Wrap16(f < FocalMin ? FocalMin : f);
    }
}

// Entering flight mode: the model orientation is folded into the camera and
// the position, so the picture stays the same while slot 1 becomes the identity.
void FoldModelIntoCamera() {
    ResetSlot(2);
    const double* model = Camera.MatrixSlots[1].m;
    double moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = model[3 * i] * Camera.CameraPos[0] + model[3 * i + 1] * Camera.CameraPos[1] +
                   model[3 * i + 2] * Camera.CameraPos[2];
    }
    for (int i = 0; i < 3; ++i) {
        Camera.CameraPos[i] = moved[i];
    }
    UpdateCameraPosInt();
    MultiplySlotsTransposed(0, 0, 1);
    RefreshSlot(0);
    ResetSlot(1);
}

void ActOnCharacter(int16_t c) {
    switch (c) {
    case 32: // Space
        Shared.RenderMode = Wrap16(Shared.RenderMode ^ 1);
        break;
    case 48: // the digit 0
        Camera.AltitudeHold = Wrap16(Camera.AltitudeHold ^ 1);
        break;
    case 99: // lower-case c
        Shared.HiddenColor = Wrap16(Shared.HiddenColor ^ 0x0101);
        break;
    case 13: // Enter
        Shared.FlightMode = Wrap16(Shared.FlightMode ^ 1);
        if (Shared.FlightMode == 1) {
            FoldModelIntoCamera();
        }
        break;
    default:
        break;
    }
}

} // namespace

int16_t ReadControls() {
    int target = 0;
    int16_t turnStep = 1;

    if (Held(ScanLeftShift)) {
        Camera.FlightSpeed = Wrap16(Camera.FlightSpeed + 10);
        if (Camera.FlightSpeed > FlightSpeedLimit) {
            Camera.FlightSpeed = FlightSpeedLimit;
        }
        target = 1;
    }
    if (Held(ScanRightShift)) {
        Camera.FlightSpeed = Wrap16(Camera.FlightSpeed - 10);
        if (Camera.FlightSpeed < -FlightSpeedLimit) {
            Camera.FlightSpeed = -FlightSpeedLimit;
        }
        target = 1;
    }
    if (Held(ScanHome)) {
        ResetView(target);
    }

    if (Camera.SpeedRamp > 5) {
        turnStep = 4;
    }
    const int16_t minusStep = Wrap16(-turnStep);
    TurnIfHeld(ScanK, RotateOwnX, turnStep, target);
    TurnIfHeld(ScanI, RotateOwnX, minusStep, target);
    TurnIfHeld(ScanJ, RotateOwnY, turnStep, target);
    TurnIfHeld(ScanL, RotateOwnY, minusStep, target);
    TurnIfHeld(ScanU, RotateOwnZ, minusStep, target);
    TurnIfHeld(ScanO, RotateOwnZ, turnStep, target);
    TurnIfHeld(ScanS, RotateRefX, turnStep, target);
    TurnIfHeld(ScanW, RotateRefX, minusStep, target);
    TurnIfHeld(ScanA, RotateRefY, turnStep, target);
    TurnIfHeld(ScanD, RotateRefY, minusStep, target);
    TurnIfHeld(ScanQ, RotateRefZ, minusStep, target);
    TurnIfHeld(ScanE, RotateRefZ, turnStep, target);

    // The turning keys of this frame already count towards the fast step.
    const int16_t moveStep = Camera.SpeedRamp > 5 ? 30 : 5;
    const double* camera = Camera.MatrixSlots[0].m;
    for (const MoveKey& key : MoveKeys) {
        if (Held(key.scan)) {
            Camera.SpeedRamp = Wrap16(Camera.SpeedRamp + 2);
            const int16_t step = Wrap16(key.sign * moveStep);
            for (int i = 0; i < 3; ++i) {
                Camera.CameraPos[i] += step * camera[3 * key.row + i];
            }
            UpdateCameraPosInt();
        }
    }

    ApplyLightKeys();
    ApplyZoom();

    if (Camera.SpeedRamp > 0) {
        Camera.SpeedRamp = Wrap16(Camera.SpeedRamp - 1);
        if (Camera.SpeedRamp > 6) {
            Camera.SpeedRamp = 6;
        }
    }

    // Every waiting character is consumed; only the last one counts.
    int16_t result = -1;
    if (Held(ScanEsc)) {
        result = 27;
    }
    while (BiosKeyWaiting()) {
        result = Wrap16(BiosReadKey());
    }

    ActOnCharacter(result);
    return result;
}
