// The services of the emulated PC that the viewer's own code calls, as it
// would call the BIOS, DOS, the VGA ports and the mouse driver on the real
// machine. Only this header is seen by the subsystems; the back ends behind
// it live in this folder.
#pragma once

#include <cstdint>

#include "common/port_note.h"

// ---- BIOS video --------------------------------------------------------------

// The current video mode: the byte at 0040h:0049h (3, text mode, at start).
uint8_t BiosReadVideoMode();

// BIOS video service 00h. Mode 13h creates the 320 x 200 screen (and opens
// the window in the window back end) and loads the default VGA palette; any
// other mode closes it.
void BiosSetVideoMode(uint8_t mode);

// Mode 13h display memory at A000h:0000: 64,000 bytes, 320 a row.
uint8_t* VgaMemory();

// ---- I/O ports ---------------------------------------------------------------

// 3C8h: DAC write index; 3C9h: DAC data (red, green, blue, then the index
// moves on by one; each byte keeps its low 6 bits). Other ports are ignored.
void OutPort(uint16_t port, uint8_t value);

// 60h: the byte the keyboard controller is delivering. Other ports read 0FFh.
uint8_t InPort(uint16_t port);

// ---- Interrupt vectors -------------------------------------------------------

using InterruptHandler = void (*)();

// Vectors 8 (timer) and 9 (keyboard). A handler chains by calling the one it
// replaced, which it read with GetVector before installing itself.
InterruptHandler GetVector(uint8_t number);
void SetVector(uint8_t number, InterruptHandler handler);

// ---- BIOS keyboard buffer (the C library's kbhit and getch) --------------------

// Is a character waiting in the BIOS keyboard buffer?
bool BiosKeyWaiting();

// Reads one character without echo; a key without ASCII reads as 0, then its
// scan code. Returns -1 when the buffer is empty (the real call would wait).
int BiosReadKey();

// ---- Mouse driver, interrupt 33h -------------------------------------------------

struct MouseRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

// Functions 0 (reset and status), 3 (position and buttons), 5 (button press
// data) and 11 (motion counters), with the driver's register conventions.
void MouseInterrupt(MouseRegisters& regs);

// ---- Console -----------------------------------------------------------------

// printf to standard output: the terminal before mode 13h, drawn into VGA
// memory (8 x 8 font, colour 15 on 0) at the text cursor in mode 13h.
void DosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Direct console output (cprintf): standard error before mode 13h, VGA memory
// in mode 13h.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Moves the text cursor; column and row are 1-based (gotoxy).
void ConsoleGotoXY(int column, int row);

// A note of the port's own, not the program's output (PortNote): one line on
// standard error, "terrview: " and the text, opening with a line end of its
// own when the console has left the terminal's cursor mid-line.
