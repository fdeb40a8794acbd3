// Mouse steering, run at the start of every frame when a driver is present:
// motion counts (mickeys) gather in two accumulators and are spent in whole
// units of 16 for turning, or in full for moving.
#include "viewer/camera/mouse_steering.h"

#include "common/arith.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/view_transform.h"

int16_t MickeyX = 0;
int16_t MickeyY = 0;
int16_t MouseButtons = 0;
int16_t PitchInvert = 0;

void ResetSteering() {
    MickeyX = 0;
    MickeyY = 0;
    MouseButtons = 0;
    PitchInvert = 0;
    MouseState = {};
}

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
    MickeyX = Wrap16(MickeyX + MouseState.horizontal);
    // The driver counts towards the user; the accumulator grows away from him.
    MickeyY = Wrap16(MickeyY - MouseState.vertical);
}

void ReadButtons() {
    MouseQuery(3);
    MouseButtons = Wrap16(MouseState.buttons & 3);
}

// CameraPos += counts x row of a slot, one unit per mickey.
void MoveAlong(int16_t counts, int slot, int row) {
    if (counts != 0) {
        const double* m = MatrixSlots[slot].m;
        for (int i = 0; i < 3; ++i) {
            CameraPos[i] += counts * m[3 * row + i];
        }
    }
}

// A moving step spends all the counts in full.
void MoveAndEmpty(int upSlot, int upRow) {
    MoveAlong(MickeyX, 0, 0);
    MoveAlong(MickeyY, upSlot, upRow);
    UpdateCameraPosInt();
    MickeyX = 0;
    MickeyY = 0;
}

} // namespace

void SteerFree() {
    AccumulateMotion();
    ReadButtons();
    int16_t q = 0;
    switch (MouseButtons) {
    case 0: // turn the camera: about the terrain's vertical, then its own x axis
        q = Limit(TakeUnits(MickeyX));
        if (q != 0) {
            RotateRefY(Wrap16(-q), 0);
        }
        q = Limit(TakeUnits(MickeyY));
        if (q != 0) {
            RotateOwnX(q, 0);
        }
        break;
    case 3: // turn the model
        q = Limit(TakeUnits(MickeyX));
        if (q != 0) {
            RotateOwnY(q, 1);
        }
        q = Limit(TakeUnits(MickeyY));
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
        PitchInvert = Wrap16(PitchInvert ^ 1);
        ResetSlot(2);
    }
    ReadButtons();
    int16_t q = 0;
    switch (MouseButtons) {
    case 0: // fly: roll and pitch the camera, without a limit
        q = TakeUnits(MickeyX);
        if (q != 0) {
            RotateOwnZ(q, 0);
        }
        q = TakeUnits(MickeyY);
        if (PitchInvert == 1) {
            q = Wrap16(-q);
        }
        if (q != 0) {
            RotateOwnX(q, 0);
        }
        break;
    case 1: // look around: turn the look offset
        q = TakeUnits(MickeyX);
        if (q != 0) {
            RotateOwnY(Wrap16(-q), 2);
        }
        q = TakeUnits(MickeyY);
        if (q != 0) {
            RotateOwnX(q, 2);
        }
        break;
    default: // right or both buttons: the motion is thrown away
        MickeyX = 0;
        MickeyY = 0;
        break;
    }

    // Bank turn: a camera rolled to the right has a right row pointing down
    // and so turns right; a level camera turns by 0.
    RotateRefYRadians(0.05 * MatrixSlots[0].m[1], 0);

    const double* view = MatrixSlots[0].m + 6;
    CameraPos[0] += FlightSpeed * view[0];
    CameraPos[2] += FlightSpeed * view[2];
    if (AltitudeHold == 0) {
        CameraPos[1] += FlightSpeed * view[1];
    }
    UpdateCameraPosInt();
}
