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

extern uint8_t VideoMode; // the byte at 0040h:0049h
extern uint8_t VgaScreen[ScreenBytes];
extern uint8_t DacLevels[DacBytes]; // red, green, blue per colour, 0..63
extern uint8_t DacWriteIndex;
extern uint8_t DacComponent;  // 0 red, 1 green, 2 blue: the next 3C9h write
extern uint8_t KeyboardLatch; // the byte port 60h returns

// The power-on handlers of vectors 8 and 9.
void BiosTimerHandler();
void BiosKeyboardHandler();

extern InterruptHandler TimerVector;
extern InterruptHandler KeyboardVector;

// The BIOS time of day: timer ticks since power-on.
extern uint32_t BiosTickCounter;

// The picture as last shown: VGA memory and the DAC at the last frame
// boundary in mode 13h, or when mode 13h was left.
extern uint8_t ShownScreen[ScreenBytes];
extern uint8_t ShownDac[DacBytes];
extern bool ScreenShown;

// Loads the standard VGA default palette into the DAC.
void LoadDefaultPalette();

// Keeps VGA memory and the DAC as the picture last shown.
void KeepShownScreen();

// Back to power-on state, one piece each.
void ResetBiosKeyboard();
void ResetMouseDriver();
void ResetConsole();
// The terminal's cursor as at the start: at the beginning of a line.
void ResetTerminalLine();

// The host's screen follows the video mode: after every mode set the PC calls
// the listener the host gave it (none after MachineReset), so that a window
// opens for mode 13h and closes for any other mode.
using VideoModeListener = void (*)();
void MachineSetVideoModeListener(VideoModeListener listener);

// ---- Hardware inputs ---------------------------------------------------------

// Back to the power-on state: text mode, default vectors (the BIOS handlers),
// empty keyboard buffer, no held keys, mouse installed and at rest, DAC zeroed.
void MachineReset();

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
