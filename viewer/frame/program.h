// The program entry of the viewer: command line, memory blocks, start-up,
// frame loop and shut-down.
#pragma once

#include <cstdint>

#include "viewer/frame/frame_state.h"

// Back to the values of program start: the frame's state and that of every
// subsystem it drives (the machine itself is HostResetMachine's).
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
