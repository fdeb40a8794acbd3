// The program's own keyboard and timer interrupt handlers and the rate figure.
#include "viewer/frame/interrupt_handlers.h"

#include "common/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/pc/keys.h"

// A three-state machine: F0h announces a release; once it has been seen the
// decoder never returns to state 0, so every byte that does not directly
// follow an F0h counts as a press, whatever its bit 7. E0h gets no special
// treatment: grey keys set the entries of their keypad twins.
void DecodeScanByte(uint8_t b) {
    if (Frame.KeyPrefixState == 0) {
        if (b < 0x80) {
            Shared.KeyState[b] = 1;
        } else if (b == ScanReleasePrefix) {
            Frame.KeyPrefixState = -1;
        } else {
            Shared.KeyState[b & 0x7F] = 0;
        }
        return;
    }
    if (b == ScanReleasePrefix) {
        Frame.KeyPrefixState = -1;
    } else if (Frame.KeyPrefixState == -1) {
        Shared.KeyState[b & 0x7F] = 0;
        Frame.KeyPrefixState = 1;
    } else {
        Shared.KeyState[b & 0x7F] = 1;
    }
}

// Reads the byte being delivered, keeps KeyState, and chains to the previous
// handler, which reads the same byte again and stores typed characters in the
// BIOS keyboard buffer.
void KeyboardHandler() {
    DecodeScanByte(InPort(0x60));
    if (Frame.SavedKeyboardVector != nullptr) {
        Frame.SavedKeyboardVector();
    }
}

// Every 20 ticks the point count of the window becomes the sample.
void TimerHandler() {
    Frame.TickCount = Frame.TickCount + 1;
    if (Frame.TickCount >= 20) {
        Frame.TickCount = 0;
        Frame.PointSample = Shared.PointCount;
        Shared.PointCount = 0;
    }
    if (Frame.SavedTimerVector != nullptr) {
        Frame.SavedTimerVector();
    }
}

// Thousands of points per second: a window of 20 ticks lasts 20 / 18.2 s.
// The figure is kept whole in 32 bits (a 16-bit figure wraps on machines that
// draw more than 32,767 KP/s).
void UpdateRate() {
    if (Frame.PointSample != 0) {
        Frame.RateFigure = TruncToInt32(static_cast<double>(Frame.PointSample) * 18.2 / 20000.0f);
    }
}
