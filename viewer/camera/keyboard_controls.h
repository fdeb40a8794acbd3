// The held keys and typed characters applied once per frame.
#pragma once

#include <cstdint>

// Applies the held keys of KeyState (turns, moves, zoom, light, flight
// speed, Home) and then the characters waiting in the BIOS keyboard buffer
// (Space, Enter, 0, c toggle modes). Returns the last character read, 27 when
// none was waiting and Esc is held, else -1.
int16_t ReadControls();
