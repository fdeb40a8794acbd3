// The BIOS keyboard handler behind vector 9 and its 15-entry buffer: each make
// code becomes the characters of a US keyboard, as the C library's kbhit and
// getch then read them.
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"

namespace {

// The characters of the keys sent without the grey prefix (KeyTable), by make
// code.
struct CharacterTable {
    char plain[128];
    char shifted[128];
};

constexpr CharacterTable MakeCharacterTable() {
    CharacterTable table = {};
    for (const KeyInfo& key : KeyTable) {
        if (key.prefix == 0) {
            table.plain[key.code] = key.plain;
            table.shifted[key.code] = key.shifted;
        }
    }
    return table;
}

constexpr CharacterTable Characters = MakeCharacterTable();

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
    default:
        break;
    }
    const char plain = Characters.plain[code];
    const char shifted = Characters.shifted[code];
    // The keypad types its digits when exactly one of Num Lock and Shift is
    // on, and the same character either way where it has but one (-, +).
    if (code >= ScanHome && code <= ScanDel) {
        const char c = k.NumLockOn != shift ? shifted : plain;
        if (c != 0) {
            StoreKey(static_cast<uint8_t>(c), code);
        } else if (code != ScanKeypad5) {
            StoreKey(0, code); // keypad 5 without a digit types nothing
        }
        return;
    }
    if (plain != 0) {
        char c = shift ? shifted : plain;
        if (IsLetter(plain) && k.CapsLockOn) {
            c = shift ? plain : shifted;
        }
        StoreKey(static_cast<uint8_t>(c), code);
        return;
    }
    StoreKey(0, code); // function keys and every other key without a character
}

// A make code after the grey prefix E0h.
void StoreGreyMakeCode(uint8_t code) {
    switch (code) {
    case ScanRightCtrl:
    case ScanRightAlt:
    case ScanLeftShift: // the shift a keyboard adds around grey keys
    case ScanRightShift:
        return;
    default:
        break;
    }
    // KPEnter and KPDivide have a character, the grey cursor keys none.
    const KeyInfo* key = FindKeyByCode(ScanGreyPrefix, code);
    StoreKey(key != nullptr ? static_cast<uint8_t>(key->plain) : 0, code);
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
