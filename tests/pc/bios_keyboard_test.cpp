// The BIOS keyboard handler: characters a US keyboard types, and the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"

namespace {

// Each test sends scan codes in through MachineKeyboardByte, as a keyboard would, then compares
// the whole sequence that BiosReadKey hands back, so a missing, extra or misplaced key fails as
// surely as a wrong character.
class BiosKeyboard : public ::testing::Test {
  protected:
    // The keypad test ends with Num Lock on and the held key test with Caps Lock on; a fresh
    // Machine keeps such state out of the next test.
    void SetUp() override { Machine = {}; }

    static void Bytes(std::initializer_list<int> bytes) {
        for (int b : bytes) {
            MachineKeyboardByte(static_cast<uint8_t>(b));
        }
    }
    static constexpr int Break(int code) { return code | ScanReleaseBit; }
    // Sends no grey prefix. Tests of grey keys spell out their bytes, with ScanGreyPrefix before
    // the press and again before the release.
    static void Tap(int code) { Bytes({code, Break(code)}); }

    // Empties the buffer, so a second call sees only keys typed since the first. A key without a
    // character adds two elements, 0 and then its scan code.
    static std::vector<int> Drain() {
        std::vector<int> read;
        while (BiosKeyWaiting()) {
            read.push_back(BiosReadKey());
        }
        return read;
    }
};

TEST_F(BiosKeyboard, LettersFollowShiftAndCapsLock) {
    Tap(ScanA);
    Bytes({ScanLeftShift, ScanA, Break(ScanA), Break(ScanLeftShift)});
    Tap(ScanCapsLock); // on
    Tap(ScanA);
    // Shift with Caps Lock: lower case; Caps Lock leaves digits alone.
    Bytes({ScanRightShift, ScanA, Break(ScanA), Break(ScanRightShift)});
    Tap(Scan1);
    Tap(ScanCapsLock); // off again
    Tap(ScanA);
    EXPECT_EQ(Drain(), (std::vector<int>{'a', 'A', 'A', 'a', '1', 'a'}));
}

TEST_F(BiosKeyboard, ShiftedPunctuationAndControlCharacters) {
    const struct {
        int code;
        int plain;
        int shifted;
    } keys[] = {{Scan1, '1', '!'},
                {Scan0, '0', ')'},
                {ScanMinus, '-', '_'},
                {ScanEquals, '=', '+'},
                {ScanLeftBracket, '[', '{'},
                {ScanSemicolon, ';', ':'},
                {ScanQuote, '\'', '"'},
                {ScanBackquote, '`', '~'},
                {ScanBackslash, '\\', '|'},
                {ScanSlash, '/', '?'},
                {ScanSpace, ' ', ' '},
                {ScanEnter, 13, 13},
                {ScanEsc, 27, 27},
                {ScanBackspace, 8, 8},
                {ScanTab, 9, 9},
                {ScanKeypadMultiply, '*', '*'},
                {ScanKeypadMinus, '-', '-'},
                {ScanKeypadPlus, '+', '+'}};
    for (const auto& key : keys) {
        // Starting afresh for each key keeps a failure at one code from spilling into the next.
        Machine = {};
        Tap(key.code);
        Bytes({ScanLeftShift});
        Tap(key.code);
        Bytes({Break(ScanLeftShift)});
        EXPECT_EQ(Drain(), (std::vector<int>{key.plain, key.shifted})) << "code " << key.code;
    }
}

TEST_F(BiosKeyboard, KeysWithoutCharacterReadAsZeroThenScanCode) {
    Tap(ScanF1);
    Tap(ScanF12);
    Bytes({ScanGreyPrefix, ScanUp, ScanGreyPrefix, Break(ScanUp)});
    Bytes({ScanGreyPrefix, ScanKeypadEnter, ScanGreyPrefix, Break(ScanKeypadEnter)});
    // The grey arrow gives the pair 0, ScanUp, but keypad Enter gives the single character 13
    // despite its prefix.
    EXPECT_EQ(Drain(), (std::vector<int>{0, ScanF1, 0, ScanF12, 0, ScanUp, 13}));
    // Modifier keys, Ctrl with a letter, and break codes type nothing more.
    Bytes({ScanLeftCtrl, ScanA, Break(ScanA), Break(ScanLeftCtrl), ScanLeftAlt, Break(ScanLeftAlt),
           ScanScrollLock, Break(ScanScrollLock), ScanGreyPrefix, ScanRightCtrl, ScanGreyPrefix,
           Break(ScanRightCtrl)});
    // The one 'a' is the A pressed under Ctrl: it reads as the plain letter, not as a control
    // character.
    EXPECT_EQ(Drain(), (std::vector<int>{'a'}));
}

TEST_F(BiosKeyboard, KeypadDependsOnNumLockAndShift) {
    // Num Lock starts off: cursor keys; keypad 5 types nothing.
    Tap(ScanHome);
    Tap(ScanKeypad5);
    Tap(ScanDel);
    EXPECT_EQ(Drain(), (std::vector<int>{0, ScanHome, 0, ScanDel}));
    Bytes({ScanLeftShift}); // Shift alone gives the digits
    Tap(ScanHome);
    Tap(ScanKeypad5);
    Bytes({Break(ScanLeftShift)});
    Tap(ScanNumLock); // Num Lock on
    Tap(ScanIns);
    Tap(ScanDel);
    Bytes({ScanLeftShift}); // Num Lock and Shift: cursor keys again
    Tap(ScanDown);
    Bytes({Break(ScanLeftShift)});
    // A grey key keeps its cursor meaning under Num Lock.
    Bytes({ScanGreyPrefix, ScanDown, ScanGreyPrefix, Break(ScanDown)});
    // '7' and '5' come from Shift alone, '0' and '.' from Num Lock alone. The first ScanDown pair
    // is Num Lock with Shift, the second the grey key.
    EXPECT_EQ(Drain(), (std::vector<int>{'7', '5', '0', '.', 0, ScanDown, 0, ScanDown}));
}

TEST_F(BiosKeyboard, HeldLockKeyTogglesOnce) {
    Bytes({ScanCapsLock, ScanCapsLock, ScanCapsLock,
           Break(ScanCapsLock)}); // Caps Lock held with repeats
    Tap(ScanQ);
    EXPECT_EQ(Drain(), (std::vector<int>{'Q'}));
}

TEST_F(BiosKeyboard, FullBufferDropsKeys) {
    const std::string letters = "qwertyuiopasdfghjkl";
    const int codes[] = {ScanQ, ScanW, ScanE, ScanR, ScanT, ScanY, ScanU, ScanI, ScanO, ScanP,
                         ScanA, ScanS, ScanD, ScanF, ScanG, ScanH, ScanJ, ScanK, ScanL};
    // Presses alone fill the buffer; no release is needed for a key to be typed.
    for (int code : codes) {
        Bytes({code});
    }
    // Of the 19 letters the first 15 stay, "q" to "g". The late "hjkl" are lost; they don't push
    // out older keys.
    std::vector<int> expected(letters.begin(), letters.begin() + 15);
    EXPECT_EQ(Drain(), expected);
    // Room again after reading.
    Tap(ScanZ);
    EXPECT_EQ(Drain(), (std::vector<int>{'z'}));
}

TEST_F(BiosKeyboard, ExtendedKeyTakesOneEntry) {
    for (int i = 0; i < 14; ++i) {
        Tap(ScanA);
    }
    Tap(ScanF1); // the fifteenth entry holds both halves
    Tap(ScanA);  // dropped
    std::vector<int> read = Drain();
    // Fourteen letters and F1 fill 15 entries but read as 14 + 2 = 16 values.
    ASSERT_EQ(read.size(), 16u);
    EXPECT_EQ(read[14], 0);
    EXPECT_EQ(read[15], ScanF1);
    // Reading an empty buffer returns -1 at once.
    EXPECT_EQ(BiosReadKey(), -1);
}

TEST_F(BiosKeyboard, ChainedHandlerReadsThePort) {
    // Static, because a lambda passed as a plain handler can't capture locals.
    static uint8_t seen = 0;
    static InterruptHandler previous = nullptr;
    // Fetch the old handler before SetVector replaces it, or the new one would call itself.
    previous = GetVector(9);
    SetVector(9, [] {
        seen = InPort(0x60);
        previous();
    });
    MachineKeyboardByte(ScanS);
    EXPECT_EQ(seen, ScanS);
    // The BIOS handler still gets the byte after the hook has read port 0x60, so reading the port
    // doesn't use it up.
    EXPECT_EQ(Drain(), (std::vector<int>{'s'}));
    EXPECT_EQ(InPort(0x61), 0xFF);
}

} // namespace
