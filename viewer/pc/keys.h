// The keys of the PC keyboard: the scan code of each (set 1, as the keyboard
// controller delivers it at port 60h) and the bytes around them, then the one
// table of every key, from which the script names, the BIOS's characters and
// the hosts' keys are all taken. A key's break code is its make code with
// ScanReleaseBit set.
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

// ---- Every key --------------------------------------------------------------

// One key: the name input scripts and recordings call it by (matched in any
// case), the bytes the keyboard controller delivers for it (prefix 0, or
// ScanGreyPrefix for a grey key, and the set-1 make code), where the hosts
// find it (its USB HID keyboard usage, which SDL's scancodes are, and the
// page's KeyboardEvent.code), and the characters the BIOS stores for it on a
// US keyboard without and with Shift (0: none, the BIOS then stores 0 and the
// scan code). The keypad's digits are its shifted characters, as with Num
// Lock off; Num Lock swaps them.
struct KeyInfo {
    const char* name;
    uint8_t prefix;
    uint8_t code;
    uint16_t usage;
    const char* domCode;
    char plain;
    char shifted;
};

// In the order of their codes, the grey keys last; adding a key is one row.
inline constexpr KeyInfo KeyTable[] = {
    {"Esc", 0, ScanEsc, 41, "Escape", 27, 27},
    {"1", 0, Scan1, 30, "Digit1", '1', '!'},
    {"2", 0, Scan2, 31, "Digit2", '2', '@'},
    {"3", 0, Scan3, 32, "Digit3", '3', '#'},
    {"4", 0, Scan4, 33, "Digit4", '4', '$'},
    {"5", 0, Scan5, 34, "Digit5", '5', '%'},
    {"6", 0, Scan6, 35, "Digit6", '6', '^'},
    {"7", 0, Scan7, 36, "Digit7", '7', '&'},
    {"8", 0, Scan8, 37, "Digit8", '8', '*'},
    {"9", 0, Scan9, 38, "Digit9", '9', '('},
    {"0", 0, Scan0, 39, "Digit0", '0', ')'},
    {"Minus", 0, ScanMinus, 45, "Minus", '-', '_'},
    {"Equals", 0, ScanEquals, 46, "Equal", '=', '+'},
    {"Backspace", 0, ScanBackspace, 42, "Backspace", 8, 8},
    {"Tab", 0, ScanTab, 43, "Tab", 9, 9},
    {"Q", 0, ScanQ, 20, "KeyQ", 'q', 'Q'},
    {"W", 0, ScanW, 26, "KeyW", 'w', 'W'},
    {"E", 0, ScanE, 8, "KeyE", 'e', 'E'},
    {"R", 0, ScanR, 21, "KeyR", 'r', 'R'},
    {"T", 0, ScanT, 23, "KeyT", 't', 'T'},
    {"Y", 0, ScanY, 28, "KeyY", 'y', 'Y'},
    {"U", 0, ScanU, 24, "KeyU", 'u', 'U'},
    {"I", 0, ScanI, 12, "KeyI", 'i', 'I'},
    {"O", 0, ScanO, 18, "KeyO", 'o', 'O'},
    {"P", 0, ScanP, 19, "KeyP", 'p', 'P'},
    {"LBracket", 0, ScanLeftBracket, 47, "BracketLeft", '[', '{'},
    {"RBracket", 0, ScanRightBracket, 48, "BracketRight", ']', '}'},
    {"Enter", 0, ScanEnter, 40, "Enter", 13, 13},
    {"LCtrl", 0, ScanLeftCtrl, 224, "ControlLeft", 0, 0},
    {"A", 0, ScanA, 4, "KeyA", 'a', 'A'},
    {"S", 0, ScanS, 22, "KeyS", 's', 'S'},
    {"D", 0, ScanD, 7, "KeyD", 'd', 'D'},
    {"F", 0, ScanF, 9, "KeyF", 'f', 'F'},
    {"G", 0, ScanG, 10, "KeyG", 'g', 'G'},
    {"H", 0, ScanH, 11, "KeyH", 'h', 'H'},
    {"J", 0, ScanJ, 13, "KeyJ", 'j', 'J'},
    {"K", 0, ScanK, 14, "KeyK", 'k', 'K'},
    {"L", 0, ScanL, 15, "KeyL", 'l', 'L'},
    {"Semicolon", 0, ScanSemicolon, 51, "Semicolon", ';', ':'},
    {"Quote", 0, ScanQuote, 52, "Quote", '\'', '"'},
    {"Backquote", 0, ScanBackquote, 53, "Backquote", '`', '~'},
    {"LShift", 0, ScanLeftShift, 225, "ShiftLeft", 0, 0},
    {"Backslash", 0, ScanBackslash, 49, "Backslash", '\\', '|'},
    {"Z", 0, ScanZ, 29, "KeyZ", 'z', 'Z'},
    {"X", 0, ScanX, 27, "KeyX", 'x', 'X'},
    {"C", 0, ScanC, 6, "KeyC", 'c', 'C'},
    {"V", 0, ScanV, 25, "KeyV", 'v', 'V'},
    {"B", 0, ScanB, 5, "KeyB", 'b', 'B'},
    {"N", 0, ScanN, 17, "KeyN", 'n', 'N'},
    {"M", 0, ScanM, 16, "KeyM", 'm', 'M'},
    {"Comma", 0, ScanComma, 54, "Comma", ',', '<'},
    {"Period", 0, ScanPeriod, 55, "Period", '.', '>'},
    {"Slash", 0, ScanSlash, 56, "Slash", '/', '?'},
    {"RShift", 0, ScanRightShift, 229, "ShiftRight", 0, 0},
    {"KPMultiply", 0, ScanKeypadMultiply, 85, "NumpadMultiply", '*', '*'},
    {"LAlt", 0, ScanLeftAlt, 226, "AltLeft", 0, 0},
    {"Space", 0, ScanSpace, 44, "Space", ' ', ' '},
    {"CapsLock", 0, ScanCapsLock, 57, "CapsLock", 0, 0},
    {"F1", 0, ScanF1, 58, "F1", 0, 0},
    {"F2", 0, ScanF2, 59, "F2", 0, 0},
    {"F3", 0, ScanF3, 60, "F3", 0, 0},
    {"F4", 0, ScanF4, 61, "F4", 0, 0},
    {"F5", 0, ScanF5, 62, "F5", 0, 0},
    {"F6", 0, ScanF6, 63, "F6", 0, 0},
    {"F7", 0, ScanF7, 64, "F7", 0, 0},
    {"F8", 0, ScanF8, 65, "F8", 0, 0},
    {"F9", 0, ScanF9, 66, "F9", 0, 0},
    {"F10", 0, ScanF10, 67, "F10", 0, 0},
    {"NumLock", 0, ScanNumLock, 83, "NumLock", 0, 0},
    {"ScrollLock", 0, ScanScrollLock, 71, "ScrollLock", 0, 0},
    {"Home", 0, ScanHome, 95, "Numpad7", 0, '7'},
    {"Up", 0, ScanUp, 96, "Numpad8", 0, '8'},
    {"PgUp", 0, ScanPgUp, 97, "Numpad9", 0, '9'},
    {"KPMinus", 0, ScanKeypadMinus, 86, "NumpadSubtract", '-', '-'},
    {"Left", 0, ScanLeft, 92, "Numpad4", 0, '4'},
    {"KP5", 0, ScanKeypad5, 93, "Numpad5", 0, '5'},
    {"Right", 0, ScanRight, 94, "Numpad6", 0, '6'},
    {"KPPlus", 0, ScanKeypadPlus, 87, "NumpadAdd", '+', '+'},
    {"End", 0, ScanEnd, 89, "Numpad1", 0, '1'},
    {"Down", 0, ScanDown, 90, "Numpad2", 0, '2'},
    {"PgDn", 0, ScanPgDn, 91, "Numpad3", 0, '3'},
    {"Ins", 0, ScanIns, 98, "Numpad0", 0, '0'},
    {"Del", 0, ScanDel, 99, "NumpadDecimal", 0, '.'},
    {"F11", 0, ScanF11, 68, "F11", 0, 0},
    {"F12", 0, ScanF12, 69, "F12", 0, 0},
    {"GreyHome", ScanGreyPrefix, ScanHome, 74, "Home", 0, 0},
    {"GreyUp", ScanGreyPrefix, ScanUp, 82, "ArrowUp", 0, 0},
    {"GreyPgUp", ScanGreyPrefix, ScanPgUp, 75, "PageUp", 0, 0},
    {"GreyLeft", ScanGreyPrefix, ScanLeft, 80, "ArrowLeft", 0, 0},
    {"GreyRight", ScanGreyPrefix, ScanRight, 79, "ArrowRight", 0, 0},
    {"GreyEnd", ScanGreyPrefix, ScanEnd, 77, "End", 0, 0},
    {"GreyDown", ScanGreyPrefix, ScanDown, 81, "ArrowDown", 0, 0},
    {"GreyPgDn", ScanGreyPrefix, ScanPgDn, 78, "PageDown", 0, 0},
    {"GreyIns", ScanGreyPrefix, ScanIns, 73, "Insert", 0, 0},
    {"GreyDel", ScanGreyPrefix, ScanDel, 76, "Delete", 0, 0},
    {"KPEnter", ScanGreyPrefix, ScanKeypadEnter, 88, "NumpadEnter", 13, 13},
    {"RCtrl", ScanGreyPrefix, ScanRightCtrl, 228, "ControlRight", 0, 0},
    {"RAlt", ScanGreyPrefix, ScanRightAlt, 230, "AltRight", 0, 0},
    {"KPDivide", ScanGreyPrefix, ScanKeypadSlash, 84, "NumpadDivide", '/', '/'},
};

inline constexpr int KeyCount = sizeof KeyTable / sizeof KeyTable[0];

// The key of these bytes; nullptr when no key sends them.
constexpr const KeyInfo* FindKeyByCode(uint8_t prefix, uint8_t code) {
    for (const KeyInfo& key : KeyTable) {
        if (key.prefix == prefix && key.code == code) {
            return &key;
        }
    }
    return nullptr;
}
