// The emulated PC seen from the machine's side: its state (the video mode,
// VGA memory, the DAC, the keyboard latch, the two vectors and the BIOS
// handlers behind them at power-on) and the hardware inputs the host drives.
// The viewer's own code sees only pc.h; the host back ends and the run around
// the program (viewer/host, viewer/run) use this header too.
#pragma once

#include <cstdint>

#include "viewer/pc/pc.h"

inline constexpr uint8_t TextVideoMode = 3;
inline constexpr uint8_t GraphicsVideoMode = 0x13;
inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;
inline constexpr int ScreenBytes = ScreenWidth * ScreenHeight;
inline constexpr int DacBytes = 256 * 3;

// A DAC level 0..63 as the 8-bit level the window, the screenshots and the
// GIFs show: the six bits, and their top two again below them.
constexpr uint8_t ExpandDacLevel(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The power-on handlers of vectors 8 and 9.
void BiosTimerHandler();
void BiosKeyboardHandler();

// The host's screen follows the video mode: after every mode set the PC calls
// the listener the host gave it (none at power-on), so that a window opens
// for mode 13h and closes for any other mode.
using VideoModeListener = void (*)();

// The BIOS keyboard handler's state: its 15-entry buffer of characters and
// the shift and lock keys it tracks.
inline constexpr int BiosKeyBufferEntries = 15;

// One buffer entry: the character, and the scan code that follows it as a
// second character when the character is 0.
struct BiosKeyEntry {
    uint8_t character = 0;
    uint8_t scanCode = 0;
};

struct BiosKeyboardState {
    BiosKeyEntry KeyBuffer[BiosKeyBufferEntries] = {};
    int KeyBufferHead = 0; // next entry to read
    int KeyBufferCount = 0;
    int PendingScanCode = -1; // the second half of a 0 + scan code entry
    bool LeftShiftHeld = false;
    bool RightShiftHeld = false;
    bool CapsLockOn = false;
    bool NumLockOn = false;
    bool CapsLockHeld = false; // a held lock key toggles once, not on every repeat
    bool NumLockHeld = false;
    bool GreyPrefix = false; // E0h seen: the next byte is a grey key
    int PauseBytesLeft = 0;  // E1h seen: the Pause sequence's bytes that follow
};

// The mouse driver's state. The pointer's range in mode 13h as the driver
// counts it is 640 by 200; it starts in the middle.
inline constexpr int MousePointerMaxX = 639;
inline constexpr int MousePointerMaxY = 199;

struct MouseDriverState {
    bool MouseInstalled = true;
    uint16_t ButtonState = 0; // bit 0 left, bit 1 right
    int16_t MotionX = 0;      // mickeys since the last function 11, right positive
    int16_t MotionY = 0;      // towards the user positive
    int PointerX = (MousePointerMaxX + 1) / 2;
    int PointerY = (MousePointerMaxY + 1) / 2;
    uint16_t PressCount[2] = {}; // presses since the last function 5 for each button
    uint16_t LastPressX[2] = {};
    uint16_t LastPressY[2] = {};
};

// The console's text cursor in mode 13h, 0-based; every mode set puts it
// back at the top left.
struct ConsoleCursor {
    int column = 0;
    int row = 0;
};

// The whole machine at power-on: text mode, the BIOS handlers in vectors 8
// and 9, an empty keyboard buffer, the mouse installed and at rest, the DAC
// zeroed; Machine = {} is the power button.
struct MachineState {
    uint8_t VideoMode = TextVideoMode; // the byte at 0040h:0049h
    uint8_t VgaScreen[ScreenBytes] = {};
    uint8_t DacLevels[DacBytes] = {}; // red, green, blue per colour, 0..63
    uint8_t DacWriteIndex = 0;
    uint8_t DacComponent = 0;  // 0 red, 1 green, 2 blue: the next 3C9h write
    uint8_t KeyboardLatch = 0; // the byte port 60h returns
    InterruptHandler TimerVector = BiosTimerHandler;
    InterruptHandler KeyboardVector = BiosKeyboardHandler;
    uint32_t BiosTickCounter = 0; // the BIOS time of day: timer ticks since power-on
    // The picture as last shown: VGA memory and the DAC at the last frame
    // boundary in mode 13h, or when mode 13h was left.
    uint8_t ShownScreen[ScreenBytes] = {};
    uint8_t ShownDac[DacBytes] = {};
    bool ScreenShown = false;
    VideoModeListener ModeListener = nullptr;
    BiosKeyboardState BiosKeyboard;
    MouseDriverState MouseDriver;
    ConsoleCursor Cursor;
};

extern MachineState Machine;

void LoadDefaultPalette();

// Keeps VGA memory and the DAC as the picture last shown.
void KeepShownScreen();

void MachineSetVideoModeListener(VideoModeListener listener);

// ---- Hardware inputs ---------------------------------------------------------

// One byte from the keyboard controller: latched at port 60h and delivered
// through vector 9.
void MachineKeyboardByte(uint8_t byte);

// One timer tick through vector 8.
void MachineTimerTick();

// Mouse input: motion counters grow by dx (right positive) and dy (towards
// the user positive); button 0 is the left, 1 the right.
void MachineMouseMotion(int16_t dx, int16_t dy);
void MachineMouseButton(int button, bool down);

// Whether interrupt 33h answers as an installed driver (--no-mouse clears it).
void MachineSetMouseInstalled(bool installed);

// The DAC's 256 colours as red, green, blue levels of 6 bits (768 bytes).
const uint8_t* MachineDacLevels();

// When standard output is a terminal and the console left its cursor
// mid-line, ends that line; output that is not a terminal gets nothing.
void ConsoleEndTerminalLine();
