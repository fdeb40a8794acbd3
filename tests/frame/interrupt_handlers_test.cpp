/*
 * Feeds scan bytes, timer ticks and point samples to the keyboard and timer code and checks what
 * is left in the globals Shared and Frame. DecodeScanByte and UpdateRate are called directly,
 * while the two handlers are installed on vectors 9 and 8 and driven through the machine. Those
 * handler tests reset machine and globals first, then save the old vector in Frame, then install
 * the handler, and put the old vector back at the end.
 */
#include "viewer/frame/interrupt_handlers.h"

#include <vector>

#include <gtest/gtest.h>

#include "viewer/frame/shared_state.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"

namespace {

// Frame also holds the saved vectors, so this has to run before a test stores them there.
void ResetFrameState() {
    Shared = {};
    Frame = {};
}

struct DecoderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t entry;
    uint8_t held;  // KeyState[entry] afterwards
    int16_t state; // KeyPrefixState afterwards
};

// The bytes as the controller delivers them: 1Eh is A, 30h B, 48h Up.
TEST(DecodeScanByte, FollowsTheThreeStateTable) {
    // In state 0 a set bit 7 means release. After F0h the sense is reversed and stays so: 1Eh
    // releases and 9Eh presses. E0h has no state of its own; it counts as the release of 60h, so
    // E0h 48h ends on entry 48h.
    const DecoderCase cases[] = {
        {"press", {0x1E}, 0x1E, 1, 0},
        {"repeated press stays held", {0x1E, 0x1E, 0x1E}, 0x1E, 1, 0},
        {"break code releases", {0x1E, 0x9E}, 0x1E, 0, 0},
        {"release of a key not held", {0x9E}, 0x1E, 0, 0},
        {"F0 then code releases", {0x1E, 0xF0, 0x1E}, 0x1E, 0, 1},
        {"F0 1E 9E presses again in state 1", {0xF0, 0x1E, 0x9E}, 0x1E, 1, 1},
        {"F0 F0 1E releases once", {0x1E, 0xF0, 0xF0, 0x1E}, 0x1E, 0, 1},
        {"state 1 never returns to 0", {0xF0, 0x1E, 0x30, 0xB0}, 0x30, 1, 1},
        {"E0 clears entry 60h", {0x60, 0xE0}, 0x60, 0, 0},
        {"grey key sets its keypad twin", {0xE0, 0x48}, 0x48, 1, 0},
    };
    for (const auto& c : cases) {
        ResetFrameState();
        for (uint8_t b : c.bytes) {
            DecodeScanByte(b);
        }
        EXPECT_EQ(Shared.KeyState[c.entry], c.held) << c.name;
        EXPECT_EQ(Frame.KeyPrefixState, c.state) << c.name;
    }
}

TEST(DecodeScanByte, LeftAndRightShiftHaveSeparateEntries) {
    ResetFrameState();
    DecodeScanByte(ScanLeftShift);
    EXPECT_EQ(Shared.KeyState[ScanLeftShift], 1);
    EXPECT_EQ(Shared.KeyState[ScanRightShift], 0);
    DecodeScanByte(ScanRightShift);
    DecodeScanByte(ScanLeftShift | ScanReleaseBit);
    EXPECT_EQ(Shared.KeyState[ScanLeftShift], 0);
    EXPECT_EQ(Shared.KeyState[ScanRightShift], 1);
}

TEST(KeyboardHandler, DecodesThePortByteAndChainsToTheBios) {
    HostResetMachine();
    ResetFrameState();
    Frame.SavedKeyboardVector = GetVector(9);
    SetVector(9, KeyboardHandler);
    MachineKeyboardByte(ScanSpace);
    EXPECT_EQ(Shared.KeyState[ScanSpace], 1);
    ASSERT_TRUE(BiosKeyWaiting());
    EXPECT_EQ(BiosReadKey(), 32);
    // The release reaches the handler too but types no character, so the buffer stays empty.
    MachineKeyboardByte(ScanSpace | ScanReleaseBit);
    EXPECT_EQ(Shared.KeyState[ScanSpace], 0);
    EXPECT_FALSE(BiosKeyWaiting());
    SetVector(9, Frame.SavedKeyboardVector);
}

TEST(TimerHandler, SamplesThePointCountEveryTwentyTicks) {
    HostResetMachine();
    ResetFrameState();
    Frame.SavedTimerVector = GetVector(8);
    SetVector(8, TimerHandler);
    Shared.PointCount = 40000;
    for (int i = 0; i < 19; ++i) {
        MachineTimerTick();
    }
    EXPECT_EQ(Frame.TickCount, 19);
    EXPECT_EQ(Frame.PointSample, 0);
    MachineTimerTick();
    EXPECT_EQ(Frame.TickCount, 0);
    EXPECT_EQ(Frame.PointSample, 40000);
    EXPECT_EQ(Shared.PointCount, 0);
    SetVector(8, Frame.SavedTimerVector);
}

TEST(UpdateRate, FigureIsThousandsOfPointsPerSecondTruncated) {
    const struct {
        int32_t sample;
        int32_t figure;
    } cases[] = {
        {40000, 36},
        {21978, 19},
        {21979, 20},
        {1098, 0},
        {1099, 1},
        // Today's machines: hundreds of thousands of KP/s must not wrap at 16 bits.
        {400000000, 364000},
        {36007693, 32767},
        {36008792, 32768},
    };
    for (const auto& c : cases) {
        ResetFrameState();
        Frame.PointSample = c.sample;
        UpdateRate();
        EXPECT_EQ(Frame.RateFigure, c.figure) << c.sample;
    }
}

TEST(UpdateRate, KeepsTheFigureWhenNoPointsWereSampled) {
    ResetFrameState();
    UpdateRate();
    EXPECT_EQ(Frame.RateFigure, 0);
    Frame.PointSample = 40000;
    UpdateRate();
    // The 36 has to survive an empty sample; calculating afresh would give 0.
    Frame.PointSample = 0;
    UpdateRate();
    EXPECT_EQ(Frame.RateFigure, 36);
}

} // namespace
