// The mouse driver behind interrupt 33h: functions 0, 3, 5 and 11 with the
// driver's register conventions, fed by the back ends and scripts.
#include "common/arith.h"
#include "viewer/pc/machine.h"

namespace {

// The pointer's range in mode 13h as the driver counts it: 640 by 200.
constexpr int PointerMaxX = 639;
constexpr int PointerMaxY = 199;

bool MouseInstalled = true;
uint16_t ButtonState = 0; // bit 0 left, bit 1 right
int16_t MotionX = 0;      // mickeys since the last function 11, right positive
int16_t MotionY = 0;      // towards the user positive
int PointerX = 320;
int PointerY = 100;
uint16_t PressCount[2] = {}; // presses since the last function 5 for each button
uint16_t LastPressX[2] = {};
uint16_t LastPressY[2] = {};

int Clamp(int v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
}

void CentrePointer() {
    PointerX = (PointerMaxX + 1) / 2;
    PointerY = (PointerMaxY + 1) / 2;
}

} // namespace

void MouseInterrupt(MouseRegisters& regs) {
    if (!MouseInstalled) {
        // No driver: the vector leads nowhere and the registers come back as
        // they went in, so a reset's AX is still 0.
        return;
    }
    switch (regs.ax) {
    case 0:
        regs.ax = 0xFFFF;
        regs.bx = 2;
        MotionX = 0;
        MotionY = 0;
        PressCount[0] = PressCount[1] = 0;
        CentrePointer();
        break;
    case 3:
        regs.bx = ButtonState;
        regs.cx = static_cast<uint16_t>(PointerX);
        regs.dx = static_cast<uint16_t>(PointerY);
        break;
    case 5: {
        const int button = regs.bx == 1 ? 1 : 0;
        regs.ax = ButtonState;
        regs.bx = PressCount[button];
        regs.cx = LastPressX[button];
        regs.dx = LastPressY[button];
        PressCount[button] = 0;
        break;
    }
    case 11:
        regs.cx = WrapU16(MotionX);
        regs.dx = WrapU16(MotionY);
        MotionX = 0;
        MotionY = 0;
        break;
    default:
        break;
    }
}

void MachineMouseMotion(int16_t dx, int16_t dy) {
    // The driver's counters are 16-bit and wrap.
    MotionX = Wrap16(MotionX + dx);
    MotionY = Wrap16(MotionY + dy);
    PointerX = Clamp(PointerX + dx, 0, PointerMaxX);
    PointerY = Clamp(PointerY + dy, 0, PointerMaxY);
}

void MachineMouseButton(int button, bool down) {
    if (button < 0 || button > 1) {
        return;
    }
    const uint16_t bit = static_cast<uint16_t>(1u << button);
    if (down) {
        ButtonState |= bit;
        ++PressCount[button];
        LastPressX[button] = static_cast<uint16_t>(PointerX);
        LastPressY[button] = static_cast<uint16_t>(PointerY);
    } else {
        ButtonState &= static_cast<uint16_t>(~bit);
    }
}

void MachineSetMouseInstalled(bool installed) {
    MouseInstalled = installed;
}

void ResetMouseDriver() {
    MouseInstalled = true;
    ButtonState = 0;
    MotionX = 0;
    MotionY = 0;
    CentrePointer();
    PressCount[0] = PressCount[1] = 0;
    LastPressX[0] = LastPressX[1] = 0;
    LastPressY[0] = LastPressY[1] = 0;
}
