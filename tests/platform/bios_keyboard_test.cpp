// The BIOS keyboard handler: characters a US keyboard types, and the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/platform/host.h"
#include "viewer/platform/pc.h"

namespace {

class BiosKeyboard : public ::testing::Test {
  protected:
    void SetUp() override { HostResetMachine(); }

    static void Bytes(std::initializer_list<int> bytes) {
        for (int b : bytes) {
            HostKeyboardByte(static_cast<uint8_t>(b));
        }
    }
    static void Tap(int code) { Bytes({code, code | 0x80}); }

    static std::vector<int> Drain() {
        std::vector<int> read;
        while (BiosKeyWaiting()) {
            read.push_back(BiosReadKey());
        }
        return read;
    }
};

TEST_F(BiosKeyboard, LettersFollowShiftAndCapsLock) {
    Tap(0x1E);                       // a
    Bytes({0x2A, 0x1E, 0x9E, 0xAA}); // LShift a
    Tap(0x3A);                       // Caps Lock on
    Tap(0x1E);
    Bytes({0x36, 0x1E, 0x9E, 0xB6}); // RShift a with Caps Lock: lower case
    Tap(0x02);                       // Caps Lock leaves digits alone
    Tap(0x3A);                       // off again
    Tap(0x1E);
    EXPECT_EQ(Drain(), (std::vector<int>{'a', 'A', 'A', 'a', '1', 'a'}));
}

TEST_F(BiosKeyboard, ShiftedPunctuationAndControlCharacters) {
    const struct {
        int code;
        int plain;
        int shifted;
    } keys[] = {{0x02, '1', '!'},  {0x0B, '0', ')'}, {0x0C, '-', '_'},  {0x0D, '=', '+'},
                {0x1A, '[', '{'},  {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
                {0x2B, '\\', '|'}, {0x35, '/', '?'}, {0x39, ' ', ' '},  {0x1C, 13, 13},
                {0x01, 27, 27},    {0x0E, 8, 8},     {0x0F, 9, 9},      {0x37, '*', '*'},
                {0x4A, '-', '-'},  {0x4E, '+', '+'}};
    for (const auto& key : keys) {
        HostResetMachine();
        Tap(key.code);
        Bytes({0x2A});
        Tap(key.code);
        Bytes({0xAA});
        EXPECT_EQ(Drain(), (std::vector<int>{key.plain, key.shifted})) << "code " << key.code;
    }
}

TEST_F(BiosKeyboard, KeysWithoutCharacterReadAsZeroThenScanCode) {
    Tap(0x3B);                       // F1
    Tap(0x58);                       // F12
    Bytes({0xE0, 0x48, 0xE0, 0xC8}); // grey Up
    Bytes({0xE0, 0x1C, 0xE0, 0x9C}); // KPEnter
    EXPECT_EQ(Drain(), (std::vector<int>{0, 0x3B, 0, 0x58, 0, 0x48, 13}));
    // Modifier keys, Ctrl with a letter, and break codes type nothing more.
    Bytes({0x1D, 0x1E, 0x9E, 0x9D, 0x38, 0xB8, 0x46, 0xC6, 0xE0, 0x1D, 0xE0, 0x9D});
    EXPECT_EQ(Drain(), (std::vector<int>{'a'}));
}

TEST_F(BiosKeyboard, KeypadDependsOnNumLockAndShift) {
    // Num Lock starts off: cursor keys; keypad 5 types nothing.
    Tap(0x47);
    Tap(0x4C);
    Tap(0x53);
    EXPECT_EQ(Drain(), (std::vector<int>{0, 0x47, 0, 0x53}));
    Bytes({0x2A}); // Shift alone gives the digits
    Tap(0x47);
    Tap(0x4C);
    Bytes({0xAA});
    Tap(0x45); // Num Lock on
    Tap(0x52);
    Tap(0x53);
    Bytes({0x2A}); // Num Lock and Shift: cursor keys again
    Tap(0x50);
    Bytes({0xAA});
    // A grey key keeps its cursor meaning under Num Lock.
    Bytes({0xE0, 0x50, 0xE0, 0xD0});
    EXPECT_EQ(Drain(), (std::vector<int>{'7', '5', '0', '.', 0, 0x50, 0, 0x50}));
}

TEST_F(BiosKeyboard, HeldLockKeyTogglesOnce) {
    Bytes({0x3A, 0x3A, 0x3A, 0xBA}); // Caps Lock held with repeats
    Tap(0x10);
    EXPECT_EQ(Drain(), (std::vector<int>{'Q'}));
}

TEST_F(BiosKeyboard, FullBufferDropsKeys) {
    const std::string letters = "qwertyuiopasdfghjkl";
    const int codes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                         0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    for (int code : codes) {
        Bytes({code});
    }
    std::vector<int> expected(letters.begin(), letters.begin() + 15);
    EXPECT_EQ(Drain(), expected);
    // Room again after reading.
    Tap(0x2C);
    EXPECT_EQ(Drain(), (std::vector<int>{'z'}));
}

TEST_F(BiosKeyboard, ExtendedKeyTakesOneEntry) {
    for (int i = 0; i < 14; ++i) {
        Tap(0x1E);
    }
    Tap(0x3B); // the fifteenth entry holds both halves
    Tap(0x1E); // dropped
    std::vector<int> read = Drain();
    ASSERT_EQ(read.size(), 16u);
    EXPECT_EQ(read[14], 0);
    EXPECT_EQ(read[15], 0x3B);
    EXPECT_EQ(BiosReadKey(), -1);
}

TEST_F(BiosKeyboard, ChainedHandlerReadsThePort) {
    static uint8_t seen = 0;
    static InterruptHandler previous = nullptr;
    previous = GetVector(9);
    SetVector(9, [] {
        seen = InPort(0x60);
        previous();
    });
    HostKeyboardByte(0x1F);
    EXPECT_EQ(seen, 0x1F);
    EXPECT_EQ(Drain(), (std::vector<int>{'s'}));
    EXPECT_EQ(InPort(0x61), 0xFF);
}

} // namespace
