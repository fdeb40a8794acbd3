// The mouse driver behind interrupt 33h: functions 0, 3, 5 and 11 with the
// driver's register conventions, fed by the back ends and scripts.
#include "common/arith.h"
#include "viewer/pc/machine.h"

namespace {

int Clamp(int v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
}

} // namespace

void MouseInterrupt(MouseRegisters& regs) {
    MouseDriverState& m = Machine.MouseDriver;
    if (!m.MouseInstalled) {
        // No driver: the vector leads nowhere and the registers come back as
        // they went in, so a reset's AX is still 0.
        return;
    }
    switch (regs.ax) {
    case 0:
        regs.ax = 0xFFFF;
        regs.bx = 2;
        m.MotionX = 0;
        m.MotionY = 0;
        m.PressCount[0] = m.PressCount[1] = 0;
        m.PointerX = MouseDriverState{}.PointerX;
        m.PointerY = MouseDriverState{}.PointerY;
        break;
    case 3:
        regs.bx = m.ButtonState;
        regs.cx = static_cast<uint16_t>(m.PointerX);
        regs.dx = static_cast<uint16_t>(m.PointerY);
        break;
    case 5: {
        const int button = regs.bx == 1 ? 1 : 0;
        regs.ax = m.ButtonState;
        regs.bx = m.PressCount[button];
        regs.cx = m.LastPressX[button];
        regs.dx = m.LastPressY[button];
        m.PressCount[button] = 0;
        break;
    }
    case 11:
        regs.cx = WrapU16(m.MotionX);
        regs.dx = WrapU16(m.MotionY);
        m.MotionX = 0;
        m.MotionY = 0;
        break;
    default:
        break;
    }
}

void MachineMouseMotion(int16_t dx, int16_t dy) {
    MouseDriverState& m = Machine.MouseDriver;
    // The driver's counters are 16-bit and wrap.
    m.MotionX = Wrap16(m.MotionX + dx);
    m.MotionY = Wrap16(m.MotionY + dy);
    m.PointerX = Clamp(m.PointerX + dx, 0, MousePointerMaxX);
    m.PointerY = Clamp(m.PointerY + dy, 0, MousePointerMaxY);
}

void MachineMouseButton(int button, bool down) {
    MouseDriverState& m = Machine.MouseDriver;
    if (button < 0 || button > 1) {
        return;
    }
    const uint16_t bit = static_cast<uint16_t>(1u << button);
    if (down) {
        m.ButtonState |= bit;
        ++m.PressCount[button];
        m.LastPressX[button] = static_cast<uint16_t>(m.PointerX);
        m.LastPressY[button] = static_cast<uint16_t>(m.PointerY);
    } else {
        m.ButtonState &= static_cast<uint16_t>(~bit);
    }
}

void MachineSetMouseInstalled(bool installed) {
    MouseDriverState& m = Machine.MouseDriver;
    m.MouseInstalled = installed;
}
