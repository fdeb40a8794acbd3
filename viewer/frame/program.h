// The program entry of the viewer: command line, memory blocks, start-up,
// frame loop and shut-down.
#pragma once

#include <cstdint>

inline constexpr int32_t GridBlockSize = 205440; // 321 rows of 640 bytes
inline constexpr int32_t FrameBlockSize = 65536;

extern uint8_t* GridBlock;
extern uint8_t* FrameBlock;

extern int16_t RateDisplay; // /b sets 0
extern uint8_t SavedVideoMode;

// Back to the values of program start, for the frame and every subsystem
// it drives whose state start-up does not set (the machine itself is
// HostResetMachine's).
void ResetProgram();

// BIOS video service 00h with the mode in the low byte.
void SetVideoMode(int16_t mode);

// Start-up's camera: asks for the mouse driver (MousePresent), places the
// camera at (0, 2000, -6000) and pitches it down by 14 degrees.
void StartUpCamera();

// The frame's first step: when a mouse driver is present, the mouse steers
// (SteerFlight in flight mode, else SteerFree).
void SteerWithMouse();

// The whole program with its own arguments (the port's options already taken
// out): returns the exit status.
int RunTerrview(int argc, char** argv);
