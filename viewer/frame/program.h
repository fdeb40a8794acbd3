// The program entry of the viewer: command line, memory blocks, start-up,
// frame loop and shut-down, and the program-wide flags.
#pragma once

#include <cstdint>

inline constexpr int32_t GridBlockSize = 205440; // 321 rows of 640 bytes
inline constexpr int32_t FrameBlockSize = 65536;

inline uint8_t* GridBlock = nullptr;
inline uint8_t* FrameBlock = nullptr;

inline int16_t RateDisplay = 1;  // /b sets 0
inline int16_t HiddenColor = 0;  // /s sets 0x0101; c toggles
inline int16_t RenderMode = 0;   // 0 point mode, 1 surface mode
inline int16_t FlightMode = 0;   // Enter toggles
inline int16_t MousePresent = 0; // -1 when a mouse driver answers
inline uint8_t SavedVideoMode = 3;

// BIOS video service 00h with the mode in the low byte.
void SetVideoMode(int16_t mode);

// The whole program with its own arguments (the port's options already taken
// out): returns the exit status.
int RunTerrview(int argc, char** argv);
