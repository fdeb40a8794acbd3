// The machine core: video mode, VGA memory, DAC ports, vectors and console.
#include <gtest/gtest.h>

#include <cstring>

#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"

namespace {

class MachineCore : public ::testing::Test {
  protected:
    void SetUp() override { Machine = {}; }
    void TearDown() override { Machine = {}; }
};

const uint8_t* Color(int index) {
    return MachineDacLevels() + index * 3;
}

TEST_F(MachineCore, ModeSetClearsScreenAndLoadsDefaultPalette) {
    EXPECT_EQ(BiosReadVideoMode(), 3);
    VgaMemory()[0] = 7;
    VgaMemory()[63999] = 9;
    BiosSetVideoMode(0x13);
    EXPECT_EQ(BiosReadVideoMode(), 0x13);
    EXPECT_EQ(VgaMemory()[0], 0);
    EXPECT_EQ(VgaMemory()[63999], 0);
    const struct {
        int index;
        uint8_t r, g, b;
    } colors[] = {{0, 0, 0, 0},     {2, 0, 42, 0},     {6, 42, 21, 0},  {7, 42, 42, 42},
                  {8, 21, 21, 21},  {15, 63, 63, 63},  {16, 0, 0, 0},   {23, 24, 24, 24},
                  {31, 63, 63, 63}, {32, 0, 0, 63},    {36, 63, 0, 63}, {40, 63, 0, 0},
                  {44, 63, 63, 0},  {48, 0, 63, 0},    {52, 0, 63, 63}, {55, 0, 16, 63},
                  {56, 31, 31, 63}, {80, 45, 45, 63},  {104, 0, 0, 28}, {128, 14, 14, 28},
                  {176, 0, 0, 16},  {247, 11, 12, 16}, {248, 0, 0, 0},  {255, 0, 0, 0}};
    for (const auto& c : colors) {
        EXPECT_EQ(Color(c.index)[0], c.r) << c.index;
        EXPECT_EQ(Color(c.index)[1], c.g) << c.index;
        EXPECT_EQ(Color(c.index)[2], c.b) << c.index;
    }
    BiosSetVideoMode(3);
    EXPECT_EQ(BiosReadVideoMode(), 3);
}

TEST_F(MachineCore, DacKeepsSixBitsAndMovesOnAfterBlue) {
    OutPort(0x3C8, 254);
    const uint8_t bytes[] = {0xFF, 0x40, 0x3F, 1, 2, 3, 4, 5, 6};
    for (uint8_t b : bytes) {
        OutPort(0x3C9, b);
    }
    EXPECT_EQ(Color(254)[0], 0x3F);
    EXPECT_EQ(Color(254)[1], 0);
    EXPECT_EQ(Color(254)[2], 0x3F);
    EXPECT_EQ(Color(255)[0], 1);
    EXPECT_EQ(Color(255)[2], 3);
    EXPECT_EQ(Color(0)[0], 4); // 255 wraps to 0
    EXPECT_EQ(Color(0)[2], 6);
    // A new write index starts again at red.
    OutPort(0x3C9, 9);
    OutPort(0x3C8, 10);
    OutPort(0x3C9, 33);
    EXPECT_EQ(Color(1)[0], 9);
    EXPECT_EQ(Color(10)[0], 33);
    EXPECT_EQ(Color(10)[1], 0);
}

TEST_F(MachineCore, VectorsChainToTheBiosHandlers) {
    static int ticks = 0;
    static InterruptHandler previous = nullptr;
    ticks = 0;
    previous = GetVector(8);
    ASSERT_NE(previous, nullptr);
    SetVector(8, [] {
        ++ticks;
        previous();
    });
    MachineTimerTick();
    MachineTimerTick();
    EXPECT_EQ(ticks, 2);
    SetVector(8, previous);
    MachineTimerTick();
    EXPECT_EQ(ticks, 2);
    Machine = {};
    EXPECT_EQ(GetVector(8), previous);
}

// The bounding box of the nonzero pixels of one 8 x 8 cell, and their colours.
struct Cell {
    int lit = 0;
    bool onlyWhite = true;
};

Cell ReadCell(int column, int row) {
    Cell cell;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t p = VgaMemory()[(row * 8 + y) * 320 + column * 8 + x];
            if (p != 0) {
                ++cell.lit;
                cell.onlyWhite = cell.onlyWhite && p == 15;
            }
        }
    }
    return cell;
}

TEST_F(MachineCore, ConsoleDrawsIntoModeThirteen) {
    BiosSetVideoMode(0x13);
    std::memset(VgaMemory(), 4, 64000);
    ConsoleGotoXY(1, 1);
    DosPrintf("%4dKP\r", 12);
    // "  12KP": two blank cells overwrite the picture with colour 0.
    EXPECT_EQ(ReadCell(0, 0).lit, 0);
    EXPECT_EQ(ReadCell(1, 0).lit, 0);
    for (int column = 2; column < 6; ++column) {
        EXPECT_GT(ReadCell(column, 0).lit, 0) << column;
        EXPECT_TRUE(ReadCell(column, 0).onlyWhite) << column;
    }
    EXPECT_EQ(VgaMemory()[6 * 8], 4); // past the text the picture stays
    // '\r' went back to column 1: the next text overwrites the first cell.
    DosPrintf("X\nY");
    EXPECT_GT(ReadCell(0, 0).lit, 0);
    EXPECT_GT(ReadCell(0, 1).lit, 0); // '\n' starts the next row at column 1
    // The last cell of the screen: the cursor moves on past it and the
    // screen scrolls up one text row, as the BIOS teletype output does.
    ConsoleGotoXY(40, 25);
    ConsolePrintf("#");
    EXPECT_GT(ReadCell(39, 23).lit, 0);
    EXPECT_EQ(ReadCell(39, 24).lit, 0);
    // Every printable character has a glyph of its own.
    for (int c = 33; c < 127; ++c) {
        ConsoleGotoXY(1, 3);
        DosPrintf("%c", c);
        EXPECT_GT(ReadCell(0, 2).lit, 0) << c;
    }
}

TEST_F(MachineCore, ConsoleGoesToTheTerminalInTextMode) {
    testing::internal::CaptureStdout();
    DosPrintf("Reading %d\n", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading 5\n");
    testing::internal::CaptureStderr();
    ConsolePrintf("[%s] Not Found", "x.sem");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[x.sem] Not Found");
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(VgaMemory()[i], 0);
    }
}

} // namespace
