// Mouse steering, run at the start of every frame when a driver is present:
// motion counts (mickeys) gather in two accumulators and are spent in whole
// units of 16 for turning, or in full for moving.
#include "viewer/camera/mouse_steering.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/view_transform.h"

namespace {

constexpr int16_t TurnLimit = 19; // degrees per axis and frame in free mode

// Whole units of 16 counts, truncated toward zero; the remainder keeps the sign
// of the accumulator and stays for the next frame.
int16_t TakeUnits(int16_t& accumulator) {
    const int16_t q = Wrap16(TruncDiv(accumulator, 16));
    accumulator = Wrap16(accumulator - 16 * q);
    return q;
}

// The limit cuts the turn, not the counts already spent.
int16_t Limit(int16_t q) {
    if (q > TurnLimit) {
        return TurnLimit;
    }
    if (q < -TurnLimit) {
        return -TurnLimit;
    }
    return q;
}

void AccumulateMotion() {
    MouseQuery(11);
    Camera.MickeyX = Wrap16(Camera.MickeyX + Camera.MouseState.horizontal);
    // The driver counts towards the user; the accumulator grows away from him.
    Camera.MickeyY = Wrap16(Camera.MickeyY - Camera.MouseState.vertical);
}

void ReadButtons() {
    MouseQuery(3);
    Camera.MouseButtons = Wrap16(Camera.MouseState.buttons & 3);
}

// CameraPos += counts x row of a slot, one unit per mickey.
void MoveAlong(int16_t counts, int slot, int row) {
    if (counts != 0) {
        const double* m = Camera.MatrixSlots[slot].m;
        for (int i = 0; i < 3; ++i) {
            Camera.CameraPos[i] += counts * m[3 * row + i];
        }
    }
}

// A moving step spends all the counts in full.
void MoveAndEmpty(int upSlot, int upRow) {
    MoveAlong(Camera.MickeyX, 0, 0);
    MoveAlong(Camera.MickeyY, upSlot, upRow);
    UpdateCameraPosInt();
    Camera.MickeyX = 0;
    Camera.MickeyY = 0;
}

} // namespace

void SteerFree() {
    AccumulateMotion();
    ReadButtons();
    int16_t q = 0;
    switch (Camera.MouseButtons) {
    case 0: // turn the camera: about the terrain's vertical, then its own x axis
        q = Limit(TakeUnits(Camera.MickeyX));
        if (q != 0) {
            RotateRefY(Wrap16(-q), 0);
        }
        q = Limit(TakeUnits(Camera.MickeyY));
        if (q != 0) {
            RotateOwnX(q, 0);
        }
        break;
    case 3: // turn the model
        q = Limit(TakeUnits(Camera.MickeyX));
        if (q != 0) {
            RotateOwnY(q, 1);
        }
        q = Limit(TakeUnits(Camera.MickeyY));
        if (q != 0) {
            RotateRefX(Wrap16(-q), 1);
        }
        break;
    case 1: // move in the view plane: sideways and along the view
        MoveAndEmpty(0, 2);
        break;
    case 2: // move sideways and along the terrain's height axis
        MoveAndEmpty(1, 1);
        break;
    default:
        break;
    }
}

void SteerFlight() {
    AccumulateMotion();
    if (MouseQuery(7) != 0) {
        // Several presses between two polls count once.
        Camera.PitchInvert = Wrap16(Camera.PitchInvert ^ 1);
        ResetSlot(2);
    }
    ReadButtons();
    int16_t q = 0;
    switch (Camera.MouseButtons) {
    case 0: // fly: roll and pitch the camera, without a limit
        q = TakeUnits(Camera.MickeyX);
        if (q != 0) {
            RotateOwnZ(q, 0);
        }
        q = TakeUnits(Camera.MickeyY);
        if (Camera.PitchInvert == 1) {
            q = Wrap16(-q);
        }
        if (q != 0) {
            RotateOwnX(q, 0);
        }
        break;
    case 1: // look around: turn the look offset
        q = TakeUnits(Camera.MickeyX);
        if (q != 0) {
            RotateOwnY(Wrap16(-q), 2);
        }
        q = TakeUnits(Camera.MickeyY);
        if (q != 0) {
            RotateOwnX(q, 2);
        }
        break;
    default: // right or both buttons: the motion is thrown away
        Camera.MickeyX = 0;
        Camera.MickeyY = 0;
        break;
    }

    // Bank turn: a camera rolled to the right has a right row pointing down
    // and so turns right; a level camera turns by 0.
    RotateRefYRadians(0.05 * Camera.MatrixSlots[0].m[1], 0);

    const double* view = Camera.MatrixSlots[0].m + 6;
    Camera.CameraPos[0] += Camera.FlightSpeed * view[0];
    Camera.CameraPos[2] += Camera.FlightSpeed * view[2];
    if (Camera.AltitudeHold == 0) {
        Camera.CameraPos[1] += Camera.FlightSpeed * view[1];
    }
    UpdateCameraPosInt();
}
