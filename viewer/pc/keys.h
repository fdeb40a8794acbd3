// Scan codes of the PC keyboard (set 1, as the keyboard controller delivers
// them at port 60h): the make code of each key, and the bytes around them.
// A key's break code is its make code with ScanReleaseBit set.
#pragma once

#include <cstdint>

// ---- The main block -----------------------------------------------------------

inline constexpr uint8_t ScanEsc = 0x01;
inline constexpr uint8_t Scan1 = 0x02;
inline constexpr uint8_t Scan2 = 0x03;
inline constexpr uint8_t Scan3 = 0x04;
inline constexpr uint8_t Scan4 = 0x05;
inline constexpr uint8_t Scan5 = 0x06;
inline constexpr uint8_t Scan6 = 0x07;
inline constexpr uint8_t Scan7 = 0x08;
inline constexpr uint8_t Scan8 = 0x09;
inline constexpr uint8_t Scan9 = 0x0A;
inline constexpr uint8_t Scan0 = 0x0B;
inline constexpr uint8_t ScanMinus = 0x0C;
inline constexpr uint8_t ScanEquals = 0x0D;
inline constexpr uint8_t ScanBackspace = 0x0E;
inline constexpr uint8_t ScanTab = 0x0F;
inline constexpr uint8_t ScanQ = 0x10;
inline constexpr uint8_t ScanW = 0x11;
inline constexpr uint8_t ScanE = 0x12;
inline constexpr uint8_t ScanR = 0x13;
inline constexpr uint8_t ScanT = 0x14;
inline constexpr uint8_t ScanY = 0x15;
inline constexpr uint8_t ScanU = 0x16;
inline constexpr uint8_t ScanI = 0x17;
inline constexpr uint8_t ScanO = 0x18;
inline constexpr uint8_t ScanP = 0x19;
inline constexpr uint8_t ScanLeftBracket = 0x1A;
inline constexpr uint8_t ScanRightBracket = 0x1B;
inline constexpr uint8_t ScanEnter = 0x1C;
inline constexpr uint8_t ScanLeftCtrl = 0x1D;
inline constexpr uint8_t ScanA = 0x1E;
inline constexpr uint8_t ScanS = 0x1F;
inline constexpr uint8_t ScanD = 0x20;
inline constexpr uint8_t ScanF = 0x21;
inline constexpr uint8_t ScanG = 0x22;
inline constexpr uint8_t ScanH = 0x23;
inline constexpr uint8_t ScanJ = 0x24;
inline constexpr uint8_t ScanK = 0x25;
inline constexpr uint8_t ScanL = 0x26;
inline constexpr uint8_t ScanSemicolon = 0x27;
inline constexpr uint8_t ScanQuote = 0x28;
inline constexpr uint8_t ScanBackquote = 0x29;
inline constexpr uint8_t ScanLeftShift = 0x2A;
inline constexpr uint8_t ScanBackslash = 0x2B;
inline constexpr uint8_t ScanZ = 0x2C;
inline constexpr uint8_t ScanX = 0x2D;
inline constexpr uint8_t ScanC = 0x2E;
inline constexpr uint8_t ScanV = 0x2F;
inline constexpr uint8_t ScanB = 0x30;
inline constexpr uint8_t ScanN = 0x31;
inline constexpr uint8_t ScanM = 0x32;
inline constexpr uint8_t ScanComma = 0x33;
inline constexpr uint8_t ScanPeriod = 0x34;
inline constexpr uint8_t ScanSlash = 0x35;
inline constexpr uint8_t ScanRightShift = 0x36;
inline constexpr uint8_t ScanKeypadMultiply = 0x37;
inline constexpr uint8_t ScanLeftAlt = 0x38;
inline constexpr uint8_t ScanSpace = 0x39;
inline constexpr uint8_t ScanCapsLock = 0x3A;
inline constexpr uint8_t ScanF1 = 0x3B;
inline constexpr uint8_t ScanF2 = 0x3C;
inline constexpr uint8_t ScanF3 = 0x3D;
inline constexpr uint8_t ScanF4 = 0x3E;
inline constexpr uint8_t ScanF5 = 0x3F;
inline constexpr uint8_t ScanF6 = 0x40;
inline constexpr uint8_t ScanF7 = 0x41;
inline constexpr uint8_t ScanF8 = 0x42;
inline constexpr uint8_t ScanF9 = 0x43;
inline constexpr uint8_t ScanF10 = 0x44;
inline constexpr uint8_t ScanNumLock = 0x45;
inline constexpr uint8_t ScanScrollLock = 0x46;

// ---- The keypad (the cursor keys' codes without a grey prefix) -----------------

inline constexpr uint8_t ScanHome = 0x47; // keypad 7
inline constexpr uint8_t ScanUp = 0x48;   // keypad 8
inline constexpr uint8_t ScanPgUp = 0x49; // keypad 9
inline constexpr uint8_t ScanKeypadMinus = 0x4A;
inline constexpr uint8_t ScanLeft = 0x4B; // keypad 4
inline constexpr uint8_t ScanKeypad5 = 0x4C;
inline constexpr uint8_t ScanRight = 0x4D; // keypad 6
inline constexpr uint8_t ScanKeypadPlus = 0x4E;
inline constexpr uint8_t ScanEnd = 0x4F;  // keypad 1
inline constexpr uint8_t ScanDown = 0x50; // keypad 2
inline constexpr uint8_t ScanPgDn = 0x51; // keypad 3
inline constexpr uint8_t ScanIns = 0x52;  // keypad 0
inline constexpr uint8_t ScanDel = 0x53;  // keypad point

inline constexpr uint8_t ScanF11 = 0x57;
inline constexpr uint8_t ScanF12 = 0x58;

// ---- After ScanGreyPrefix: the grey keys ----------------------------------------

// The grey cursor block (Home .. Del, Up, Left, ...) sends the keypad's codes
// above after the prefix; these keys have codes of their own there.
inline constexpr uint8_t ScanKeypadEnter = 0x1C;
inline constexpr uint8_t ScanRightCtrl = 0x1D;
inline constexpr uint8_t ScanKeypadSlash = 0x35;
inline constexpr uint8_t ScanRightAlt = 0x38;

// ---- Bytes that are not keys -------------------------------------------------------

inline constexpr uint8_t ScanReleaseBit = 0x80;  // set in a break code
inline constexpr uint8_t ScanGreyPrefix = 0xE0;  // the next byte is a grey key
inline constexpr uint8_t ScanPausePrefix = 0xE1; // Pause: two more bytes follow
inline constexpr uint8_t ScanReleasePrefix =
    0xF0; // the program's decoder: the next byte is a release
