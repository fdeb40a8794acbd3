// The emulated PC's core: the BIOS video mode, VGA memory and DAC, the
// keyboard controller's data port, interrupt vectors 8 and 9 and the BIOS
// time of day behind vector 8.
#include <cstring>

#include "viewer/pc/machine.h"

MachineState Machine;

uint8_t BiosReadVideoMode() {
    return Machine.VideoMode;
}

void BiosSetVideoMode(uint8_t mode) {
    if (Machine.VideoMode == GraphicsVideoMode) {
        KeepShownScreen();
    }
    Machine.VideoMode = mode;
    if (mode == GraphicsVideoMode) {
        std::memset(Machine.VgaScreen, 0, sizeof Machine.VgaScreen);
        LoadDefaultPalette();
        Machine.DacWriteIndex = 0;
        Machine.DacComponent = 0;
    }
    Machine.Cursor = {};
    if (Machine.ModeListener != nullptr) {
        Machine.ModeListener();
    }
}

void MachineSetVideoModeListener(VideoModeListener listener) {
    Machine.ModeListener = listener;
}

uint8_t* VgaMemory() {
    return Machine.VgaScreen;
}

void KeepShownScreen() {
    std::memcpy(Machine.ShownScreen, Machine.VgaScreen, sizeof Machine.ShownScreen);
    std::memcpy(Machine.ShownDac, Machine.DacLevels, sizeof Machine.ShownDac);
    Machine.ScreenShown = true;
}

void OutPort(uint16_t port, uint8_t value) {
    if (port == 0x3C8) {
        Machine.DacWriteIndex = value;
        Machine.DacComponent = 0;
    } else if (port == 0x3C9) {
        // The DAC holds 6 bits per level; the top two bits of the byte are lost.
        Machine.DacLevels[Machine.DacWriteIndex * 3 + Machine.DacComponent] = value & 0x3F;
        if (++Machine.DacComponent == 3) {
            Machine.DacComponent = 0;
            ++Machine.DacWriteIndex; // 255 wraps to 0
        }
    }
}

uint8_t InPort(uint16_t port) {
    return port == 0x60 ? Machine.KeyboardLatch : 0xFF;
}

InterruptHandler GetVector(uint8_t number) {
    if (number == 8) {
        return Machine.TimerVector;
    }
    if (number == 9) {
        return Machine.KeyboardVector;
    }
    return nullptr;
}

void SetVector(uint8_t number, InterruptHandler handler) {
    if (number == 8) {
        Machine.TimerVector = handler;
    } else if (number == 9) {
        Machine.KeyboardVector = handler;
    }
}

void BiosTimerHandler() {
    ++Machine.BiosTickCounter;
}

void MachineKeyboardByte(uint8_t byte) {
    Machine.KeyboardLatch = byte;
    Machine.KeyboardVector();
}

void MachineTimerTick() {
    Machine.TimerVector();
}

const uint8_t* MachineDacLevels() {
    return Machine.DacLevels;
}
