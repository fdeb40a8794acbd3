// The BIOS keyboard handler behind vector 9 and its 15-entry buffer: each make
// code becomes the characters of a US keyboard, as the C library's kbhit and
// getch then read them.
#include <cstring>

#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"

namespace {

// Characters of the main block, unshifted and shifted, by scan code; 0 where a
// key has no character of its own.
constexpr char PlainCharacters[ScanSpace + 1] = {
    0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '-', '=',  8,
    9,   'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p',  '[', ']', 13,   0,
    'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',
    'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',  0,   ' '};
constexpr char ShiftedCharacters[ScanSpace + 1] = {
    0,   27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 8,
    9,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13,  0,
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z',
    'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

// The keypad's digits and point, Home (7) to Del (.); 0 for the keys between
// them that are not digits (KPMinus, KPPlus).
constexpr char KeypadCharacters[ScanDel - ScanHome + 1] = {'7', '8', '9', 0,   '4', '5', '6',
                                                           0,   '1', '2', '3', '0', '.'};

void StoreKey(uint8_t character, uint8_t scanCode) {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    if (k.KeyBufferCount == BiosKeyBufferEntries) {
        return; // full: the key is lost
    }
    k.KeyBuffer[(k.KeyBufferHead + k.KeyBufferCount) % BiosKeyBufferEntries] = {character,
                                                                                scanCode};
    ++k.KeyBufferCount;
}

bool IsLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// A make code of the main block or keypad, without the grey prefix.
void StoreMakeCode(uint8_t code) {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    const bool shift = k.LeftShiftHeld || k.RightShiftHeld;
    switch (code) {
    case ScanLeftCtrl:
    case ScanLeftAlt:
    case ScanScrollLock:
        return;
    case ScanCapsLock:
        if (!k.CapsLockHeld) {
            k.CapsLockOn = !k.CapsLockOn;
        }
        k.CapsLockHeld = true;
        return;
    case ScanNumLock:
        if (!k.NumLockHeld) {
            k.NumLockOn = !k.NumLockOn;
        }
        k.NumLockHeld = true;
        return;
    case ScanKeypadMinus:
        StoreKey('-', code);
        return;
    case ScanKeypadPlus:
        StoreKey('+', code);
        return;
    default:
        break;
    }
    if (code >= ScanHome && code <= ScanDel) {
        if (k.NumLockOn != shift) {
            StoreKey(static_cast<uint8_t>(KeypadCharacters[code - ScanHome]), code);
        } else if (code != ScanKeypad5) {
            StoreKey(0, code); // keypad 5 without a digit types nothing
        }
        return;
    }
    if (code < sizeof PlainCharacters && PlainCharacters[code] != 0) {
        char c = shift ? ShiftedCharacters[code] : PlainCharacters[code];
        if (IsLetter(PlainCharacters[code]) && k.CapsLockOn) {
            c = shift ? PlainCharacters[code] : ShiftedCharacters[code];
        }
        StoreKey(static_cast<uint8_t>(c), code);
        return;
    }
    StoreKey(0, code); // function keys and every other key without a character
}

// A make code after the grey prefix E0h.
void StoreGreyMakeCode(uint8_t code) {
    switch (code) {
    case ScanKeypadEnter:
        StoreKey(13, code);
        return;
    case ScanKeypadSlash:
        StoreKey('/', code);
        return;
    case ScanRightCtrl:
    case ScanRightAlt:
    case ScanLeftShift: // the shift a keyboard adds around grey keys
    case ScanRightShift:
        return;
    default:
        StoreKey(0, code);
        return;
    }
}

void TrackBreakCode(uint8_t code) {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    switch (code) {
    case ScanLeftShift:
        k.LeftShiftHeld = false;
        break;
    case ScanRightShift:
        k.RightShiftHeld = false;
        break;
    case ScanCapsLock:
        k.CapsLockHeld = false;
        break;
    case ScanNumLock:
        k.NumLockHeld = false;
        break;
    default:
        break;
    }
}

} // namespace

void BiosKeyboardHandler() {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    const uint8_t byte = InPort(0x60);
    if (k.PauseBytesLeft > 0) {
        --k.PauseBytesLeft;
        return;
    }
    if (byte == ScanGreyPrefix) {
        k.GreyPrefix = true;
        return;
    }
    if (byte == ScanPausePrefix) {
        k.PauseBytesLeft = 2;
        return;
    }
    const bool grey = k.GreyPrefix;
    k.GreyPrefix = false;
    if (byte == 0x00 || byte == 0xFF) {
        return; // the controller's error bytes
    }
    if (byte & ScanReleaseBit) {
        if (!grey) {
            TrackBreakCode(static_cast<uint8_t>(byte & ~ScanReleaseBit));
        }
        return; // break codes store nothing
    }
    if (grey) {
        StoreGreyMakeCode(byte);
        return;
    }
    if (byte == ScanLeftShift) {
        k.LeftShiftHeld = true;
    } else if (byte == ScanRightShift) {
        k.RightShiftHeld = true;
    } else {
        StoreMakeCode(byte);
    }
}

bool BiosKeyWaiting() {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    return k.PendingScanCode >= 0 || k.KeyBufferCount > 0;
}

int BiosReadKey() {
    BiosKeyboardState& k = Machine.BiosKeyboard;
    if (k.PendingScanCode >= 0) {
        const int scanCode = k.PendingScanCode;
        k.PendingScanCode = -1;
        return scanCode;
    }
    if (k.KeyBufferCount == 0) {
        return -1;
    }
    const BiosKeyEntry entry = k.KeyBuffer[k.KeyBufferHead];
    k.KeyBufferHead = (k.KeyBufferHead + 1) % BiosKeyBufferEntries;
    --k.KeyBufferCount;
    if (entry.character == 0) {
        k.PendingScanCode = entry.scanCode;
    }
    return entry.character;
}
