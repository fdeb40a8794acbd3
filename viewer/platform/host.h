// What the viewer's frame subsystem asks of the platform beyond the PC's own
// services: the port's command-line options, the frame boundary and the end
// of the run. Tests use the injection functions to drive the emulated PC.
#pragma once

#include <cstdint>

// Takes the port's "--" options out of the argument list, wherever they stand
// (a lone "--" ends them), leaving the program's own arguments in argv[0..argc).
// Returns -1 to go on; otherwise the run is over and the value is the exit
// status (after --help or --version, 0; after a bad option, a message on
// standard error beginning "terrview:" and a nonzero status).
int HostTakeOptions(int& argc, char** argv);

// Checks what can be checked before the map is loaded, so that a typo does
// not cost a load: the input script parses, and every output file (the
// script's screenshots, --screenshot, --gif, --record) can be written.
// Returns 0, or prints one "terrview:" message and returns a nonzero status.
int HostCheckFiles();

// Checks the rest of what must be sound before the video mode is set (a
// display is there unless --headless; HostCheckFiles' checks, if it has not
// run), begins the GIF and the recording, and from then on catches SIGINT and
// SIGTERM, which end the run as Esc does. Returns as HostCheckFiles does.
int HostPrepare();

// The frame boundary: called once per frame, after ClearFrame and before
// ReadControls. Delivers input through vectors 9 and 8 and the mouse counters,
// shows the screen, runs the script, paces the loop.
void FrameBoundary();

// After the shut-down: writes the final screenshot and finishes the GIF and
// the recording. Returns 0, or a nonzero status after a "terrview:" message;
// after SIGINT or SIGTERM, 128 + the signal's number.
int HostFinish();

// At the very end of the run: when standard output is a terminal and the
// console left its cursor mid-line (the loading line), ends that line, so
// that the shell's prompt starts on a line of its own. Output that is not a
// terminal gets nothing.
void HostEndTerminalLine();

// ---- The emulated machine, for tests and the back ends ----------------------

// Back to the power-on state: text mode, default vectors (the BIOS handlers),
// empty keyboard buffer, no held keys, mouse installed and at rest, DAC zeroed,
// virtual clock at 0, no options.
void HostResetMachine();

// One byte from the keyboard controller: latched at port 60h and delivered
// through vector 9.
void HostKeyboardByte(uint8_t byte);

// One timer tick through vector 8.
void HostTimerTick();

// Mouse input: motion counters grow by dx (right positive) and dy (towards
// the user positive); button 0 is the left, 1 the right.
void HostMouseMotion(int16_t dx, int16_t dy);
void HostMouseButton(int button, bool down);

// Whether interrupt 33h answers as an installed driver (--no-mouse clears it).
void HostSetMouseInstalled(bool installed);

// The DAC's 256 colours as red, green, blue levels of 6 bits (768 bytes).
const uint8_t* HostDacLevels();
