// The mouse driver's functions 0, 3, 5 and 11.
#include <gtest/gtest.h>

#include "viewer/platform/host.h"
#include "viewer/platform/pc.h"

namespace {

// Puts the host layer's mouse events in at one end and reads the driver's registers at the other.
// Events arrive through the HostMouse functions, and Call issues the interrupt with ax as the
// function number and bx as its argument. Both sides share the one global machine, which the
// fixture resets around each test so that counts and a removed driver do not carry over.
MouseRegisters Call(uint16_t ax, uint16_t bx = 0) {
    MouseRegisters regs{ax, bx, 0, 0};
    MouseInterrupt(regs);
    return regs;
}

class MouseDriver : public ::testing::Test {
  protected:
    void SetUp() override { HostResetMachine(); }
    void TearDown() override { HostResetMachine(); }
};

TEST_F(MouseDriver, ResetAnswersWhetherInstalled) {
    MouseRegisters regs = Call(0);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    HostSetMouseInstalled(false);
    regs = Call(0);
    EXPECT_EQ(regs.ax, 0);
}

TEST_F(MouseDriver, MotionCountersSumAndResetOnRead) {
    HostMouseMotion(5, -3);
    HostMouseMotion(10, 20);
    MouseRegisters regs = Call(11);
    EXPECT_EQ(static_cast<int16_t>(regs.cx), 15);
    EXPECT_EQ(static_cast<int16_t>(regs.dx), 17);
    regs = Call(11);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
    // The counters are 16-bit and wrap.
    HostMouseMotion(32767, 0);
    HostMouseMotion(1, 0);
    // 32767 + 1 is 0x8000, which is -32768 as a signed 16-bit value.
    EXPECT_EQ(static_cast<int16_t>(Call(11).cx), -32768);
}

TEST_F(MouseDriver, ButtonsAndRightPresses) {
    HostMouseButton(0, true);
    EXPECT_EQ(Call(3).bx, 1);
    HostMouseButton(1, true);
    // One bit for each button: 1 for button 0 and 2 for button 1, together 3.
    EXPECT_EQ(Call(3).bx, 3);
    HostMouseButton(1, false);
    HostMouseButton(1, true);
    HostMouseButton(1, false);
    HostMouseButton(0, false);
    EXPECT_EQ(Call(3).bx, 0);
    MouseRegisters regs = Call(5, 1);
    EXPECT_EQ(regs.ax, 0);
    EXPECT_EQ(regs.bx, 2);
    HostMouseButton(1, true);
    regs = Call(5, 1);
    EXPECT_EQ(regs.ax, 2);
    EXPECT_EQ(regs.bx, 1);
    // The call before took the one press and cleared the count, although the button is still down.
    EXPECT_EQ(Call(5, 1).bx, 0);
}

TEST_F(MouseDriver, PositionStaysOnTheScreen) {
    MouseRegisters regs = Call(3);
    const uint16_t x = regs.cx;
    HostMouseMotion(4, 0);
    EXPECT_EQ(Call(3).cx, x + 4);
    HostMouseMotion(-30000, -30000);
    regs = Call(3);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
}

} // namespace
