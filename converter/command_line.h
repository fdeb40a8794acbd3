// The converter's command line: the switches at its end, the four settings they
// set, the usage text and the dispatch by the number of file names.
#pragma once

#include <cstdint>

// Settings, set once while the command line is read (defined in command_line.cpp).
extern int16_t OffsetX;          // /Xn: first input column of the window (default 0)
extern int16_t OffsetY;          // /Yn: first input row of the window (default 0)
extern int16_t CompressionScale; // /Zn: 256 by default; 0, or 320 and more once a /Z is read
extern int16_t TModeSwitch;      // /Tn: -1 by default; any other value selects T-mode
extern int16_t HSwitchValue;     // /Hn: 2 by default, at most 1 once read; used by nothing

// Reads a 16-bit signed decimal number at text: leading spaces and tabs, one
// sign, then digits up to the first non-digit; no digits give 0; larger values
// wrap in 16 bits.
int16_t ReadSwitchNumber(const char* text);

// Handles one switch word (its first character is "/" or "-").
void HandleSwitchWord(char* word);

// Handles the switches from the last word backwards and returns the index of the
// last word that is not a switch: the number of file names.
int ScanSwitches(int argc, char** argv);

void PrintUsage();

// The whole program; returns its exit status.
int GridconvMain(int argc, char** argv);
