// The converter's command line: the switches at its end, the four settings they
// set, the usage text and the dispatch by the number of file names.
#pragma once

#include <cstdint>

// The switches' settings, set once while the command line is read; a fresh
// run starts from `Switches = {}`.
struct GridconvSwitches {
    int16_t OffsetX = 0;            // /Xn: first input column of the window
    int16_t OffsetY = 0;            // /Yn: first input row of the window
    int16_t CompressionScale = 256; // /Zn: 0, or 320 and more once a /Z is read
    int16_t TModeSwitch = -1;       // /Tn: any other value selects T-mode
    int16_t HSwitchValue = 2;       // /Hn: at most 1 once read; used by nothing
};

extern GridconvSwitches Switches;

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
