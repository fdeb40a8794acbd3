// The emulated PC's core: the BIOS video mode, VGA memory and DAC, the
// keyboard controller's data port, interrupt vectors 8 and 9 and the BIOS
// time of day behind vector 8.
#include <cstring>

#include "viewer/pc/machine.h"

uint8_t VideoMode = TextVideoMode;
uint8_t VgaScreen[ScreenBytes] = {};
uint8_t DacLevels[DacBytes] = {};
uint8_t DacWriteIndex = 0;
uint8_t DacComponent = 0;
uint8_t KeyboardLatch = 0;
InterruptHandler TimerVector = BiosTimerHandler;
InterruptHandler KeyboardVector = BiosKeyboardHandler;
uint32_t BiosTickCounter = 0;
uint8_t ShownScreen[ScreenBytes] = {};
uint8_t ShownDac[DacBytes] = {};
bool ScreenShown = false;

namespace {
VideoModeListener ModeListener = nullptr;
} // namespace

uint8_t BiosReadVideoMode() {
    return VideoMode;
}

void BiosSetVideoMode(uint8_t mode) {
    if (VideoMode == GraphicsVideoMode) {
        KeepShownScreen();
    }
    VideoMode = mode;
    if (mode == GraphicsVideoMode) {
        std::memset(VgaScreen, 0, sizeof VgaScreen);
        LoadDefaultPalette();
        DacWriteIndex = 0;
        DacComponent = 0;
    }
    ResetConsole();
    if (ModeListener != nullptr) {
        ModeListener();
    }
}

void MachineSetVideoModeListener(VideoModeListener listener) {
    ModeListener = listener;
}

uint8_t* VgaMemory() {
    return VgaScreen;
}

void KeepShownScreen() {
    std::memcpy(ShownScreen, VgaScreen, sizeof ShownScreen);
    std::memcpy(ShownDac, DacLevels, sizeof ShownDac);
    ScreenShown = true;
}

void OutPort(uint16_t port, uint8_t value) {
    if (port == 0x3C8) {
        DacWriteIndex = value;
        DacComponent = 0;
    } else if (port == 0x3C9) {
        // The DAC holds 6 bits per level; the top two bits of the byte are lost.
        DacLevels[DacWriteIndex * 3 + DacComponent] = value & 0x3F;
        if (++DacComponent == 3) {
            DacComponent = 0;
            ++DacWriteIndex; // 255 wraps to 0
        }
    }
}

uint8_t InPort(uint16_t port) {
    return port == 0x60 ? KeyboardLatch : 0xFF;
}

InterruptHandler GetVector(uint8_t number) {
    if (number == 8) {
        return TimerVector;
    }
    if (number == 9) {
        return KeyboardVector;
    }
    return nullptr;
}

void SetVector(uint8_t number, InterruptHandler handler) {
    if (number == 8) {
        TimerVector = handler;
    } else if (number == 9) {
        KeyboardVector = handler;
    }
}

void BiosTimerHandler() {
    ++BiosTickCounter;
}

void MachineReset() {
    VideoMode = TextVideoMode;
    std::memset(VgaScreen, 0, sizeof VgaScreen);
    std::memset(DacLevels, 0, sizeof DacLevels);
    std::memset(ShownScreen, 0, sizeof ShownScreen);
    std::memset(ShownDac, 0, sizeof ShownDac);
    ScreenShown = false;
    DacWriteIndex = 0;
    DacComponent = 0;
    KeyboardLatch = 0;
    TimerVector = BiosTimerHandler;
    KeyboardVector = BiosKeyboardHandler;
    BiosTickCounter = 0;
    ModeListener = nullptr;
    ResetBiosKeyboard();
    ResetMouseDriver();
    ResetConsole();
    ResetTerminalLine();
}

void MachineKeyboardByte(uint8_t byte) {
    KeyboardLatch = byte;
    KeyboardVector();
}

void MachineTimerTick() {
    TimerVector();
}

const uint8_t* MachineDacLevels() {
    return DacLevels;
}
