// The thin layer over the mouse driver: each call loads the driver's
// registers and raises interrupt 33h.
#include "viewer/camera/mouse_queries.h"

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/pc/pc.h"

int16_t MouseReset() {
    MouseRegisters regs = {0, 0, 0, 0}; // function 0: reset and status
    MouseInterrupt(regs);
    return regs.ax != 0 ? 0 : -1;
}

int16_t MouseQuery(int16_t kind) {
    MouseRegisters regs = {0, 0, 0, 0};
    switch (kind) {
    case 11: // motion counters since the previous call
        regs.ax = 11;
        MouseInterrupt(regs);
        Camera.MouseState = {0, Wrap16(regs.cx), Wrap16(regs.dx)};
        return 0;
    case 3: // position and buttons (1 left, 2 right, 4 middle)
        regs.ax = 3;
        MouseInterrupt(regs);
        Camera.MouseState = {Wrap16(regs.bx & 7), Wrap16(regs.cx), Wrap16(regs.dx)};
        return 0;
    case 7: // press data of the right button: presses since the previous call
        regs.ax = 5;
        regs.bx = 1;
        MouseInterrupt(regs);
        Camera.MouseState = {Wrap16(regs.ax & 2), Wrap16(regs.cx), Wrap16(regs.dx)};
        return Wrap16(regs.bx);
    default:
        // No other query exists; the driver is not called and MouseState stays.
        return -1;
    }
}
