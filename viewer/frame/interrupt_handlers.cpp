// The program's own keyboard and timer interrupt handlers and the rate figure.
#include "viewer/frame/interrupt_handlers.h"

#include "common/arith.h"
#include "viewer/frame/shared_state.h"
#include "viewer/pc/keys.h"

int16_t KeyPrefixState = 0;
InterruptHandler SavedKeyboardVector = nullptr;
InterruptHandler SavedTimerVector = nullptr;
int32_t TickCount = 0;
int32_t PointSample = 0;
int32_t RateFigure = 0;

void ResetHandlers() {
    KeyPrefixState = 0;
    SavedKeyboardVector = nullptr;
    SavedTimerVector = nullptr;
    TickCount = 0;
    PointSample = 0;
    RateFigure = 0;
}

// A three-state machine: F0h announces a release; once it has been seen the
// decoder never returns to state 0, so every byte that does not directly
// follow an F0h counts as a press, whatever its bit 7. E0h gets no special
// treatment: grey keys set the entries of their keypad twins.
void DecodeScanByte(uint8_t b) {
    if (KeyPrefixState == 0) {
        if (b < 0x80) {
            KeyState[b] = 1;
        } else if (b == ScanReleasePrefix) {
            KeyPrefixState = -1;
        } else {
            KeyState[b & 0x7F] = 0;
        }
        return;
    }
    if (b == ScanReleasePrefix) {
        KeyPrefixState = -1;
    } else if (KeyPrefixState == -1) {
        KeyState[b & 0x7F] = 0;
        KeyPrefixState = 1;
    } else {
        KeyState[b & 0x7F] = 1;
    }
}

// Reads the byte being delivered, keeps KeyState, and chains to the previous
// handler, which reads the same byte again and stores typed characters in the
// BIOS keyboard buffer.
void KeyboardHandler() {
    DecodeScanByte(InPort(0x60));
    if (SavedKeyboardVector != nullptr) {
        SavedKeyboardVector();
    }
}

// Every 20 ticks the point count of the window becomes the sample.
void TimerHandler() {
    TickCount = TickCount + 1;
    if (TickCount >= 20) {
        TickCount = 0;
        PointSample = PointCount;
        PointCount = 0;
    }
    if (SavedTimerVector != nullptr) {
        SavedTimerVector();
    }
}

// Thousands of points per second: a window of 20 ticks lasts 20 / 18.2 s.
// The figure is kept whole in 32 bits (a 16-bit figure wraps on machines that
// draw more than 32,767 KP/s).
void UpdateRate() {
    if (PointSample != 0) {
        RateFigure = TruncToInt32(static_cast<double>(PointSample) * 18.2 / 20000.0f);
    }
}
