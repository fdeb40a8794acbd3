// The mouse driver's functions 0, 3, 5 and 11.
#include <gtest/gtest.h>

#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"

namespace {

// Checks what the emulated mouse interrupt answers after motion, button and installation calls.
// Each test changes the global machine through the MachineMouse functions and reads it back
// through Call, which returns the registers as the interrupt left them. Reading motion or press
// counts clears them, so the order of calls within a test matters.
MouseRegisters Call(uint16_t ax, uint16_t bx = 0) {
    MouseRegisters regs{ax, bx, 0, 0};
    MouseInterrupt(regs);
    return regs;
}

class MouseDriver : public ::testing::Test {
  protected:
    void SetUp() override { Machine = {}; }
    void TearDown() override { Machine = {}; }
};

TEST_F(MouseDriver, ResetAnswersWhetherInstalled) {
    MouseRegisters regs = Call(0);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    MachineSetMouseInstalled(false);
    regs = Call(0);
    EXPECT_EQ(regs.ax, 0);
}

TEST_F(MouseDriver, MotionCountersSumAndResetOnRead) {
    MachineMouseMotion(5, -3);
    MachineMouseMotion(10, 20);
    MouseRegisters regs = Call(11);
    // The registers are unsigned, so the cast brings back the sign: 5 + 10 is 15, -3 + 20 is 17.
    EXPECT_EQ(static_cast<int16_t>(regs.cx), 15);
    EXPECT_EQ(static_cast<int16_t>(regs.dx), 17);
    regs = Call(11);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
    // The counters are 16-bit and wrap.
    MachineMouseMotion(32767, 0);
    MachineMouseMotion(1, 0);
    EXPECT_EQ(static_cast<int16_t>(Call(11).cx), -32768);
}

TEST_F(MouseDriver, ButtonsAndRightPresses) {
    MachineMouseButton(0, true);
    EXPECT_EQ(Call(3).bx, 1);
    MachineMouseButton(1, true);
    EXPECT_EQ(Call(3).bx, 3);
    MachineMouseButton(1, false);
    MachineMouseButton(1, true);
    MachineMouseButton(1, false);
    MachineMouseButton(0, false);
    EXPECT_EQ(Call(3).bx, 0);
    // Function 5 with bx 1 counts presses of button 1 since it was last asked; ax holds the
    // buttons down now, here none.
    MouseRegisters regs = Call(5, 1);
    EXPECT_EQ(regs.ax, 0);
    EXPECT_EQ(regs.bx, 2);
    MachineMouseButton(1, true);
    regs = Call(5, 1);
    EXPECT_EQ(regs.ax, 2);
    EXPECT_EQ(regs.bx, 1);
    EXPECT_EQ(Call(5, 1).bx, 0);
}

TEST_F(MouseDriver, PositionStaysOnTheScreen) {
    MouseRegisters regs = Call(3);
    const uint16_t x = regs.cx;
    MachineMouseMotion(4, 0);
    EXPECT_EQ(Call(3).cx, x + 4);
    // Far beyond the screen's edge: an unclamped position would come back as a large unsigned
    // number.
    MachineMouseMotion(-30000, -30000);
    regs = Call(3);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
}

} // namespace
