// The emulated PC's own state, shared by the files of this folder only: the
// video mode, VGA memory, the DAC, the keyboard latch, the two vectors and the
// BIOS handlers that sit behind them at power-on.
#pragma once

#include <cstdint>

#include "viewer/platform/pc.h"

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

// Called by the mode set so a back end can open or close its screen.
void BackEndVideoModeChanged();
