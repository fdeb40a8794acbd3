// The window back end: the mode 13h screen in an SDL window, keyboard and
// mouse from SDL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/platform/input_event.h"

// Starts SDL's video; false (with SDL's reason) when there is no display.
bool WindowStart(std::string& reason);

// Opens the window for mode 13h, or closes it for any other mode.
void WindowModeChanged(bool graphics);

// Shows 64,000 pixels with the DAC's colours.
void WindowShow(const uint8_t* pixels, const uint8_t* dac);

// The input since the last call, in order. Sets `closed` when the user
// closed the window.
void WindowPollInput(std::vector<InputEvent>& events, bool& closed);

// Closes the window and stops SDL.
void WindowStop();
