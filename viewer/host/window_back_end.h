// The window back ends: the mode 13h screen in an SDL window, keyboard and
// mouse from SDL (window_back_end.cpp), or in a web page's canvas with the
// browser's keyboard and pointer lock (web_back_end.cpp, built by Emscripten
// instead).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/run/input_event.h"

// Starts SDL's video; false (with SDL's reason) when there is no display.
bool WindowStart(std::string& reason);

// Opens the window for mode 13h, or closes it for any other mode.
void WindowModeChanged(bool graphics);

// Shows 64,000 pixels with the DAC's colours.
void WindowShow(const uint8_t* pixels, const uint8_t* dac);

// What the user asked of the window itself since the last poll.
struct WindowRequests {
    bool closed = false;     // the window was closed
    bool screenshot = false; // F12 went down
};

// The input since the last call, in order, and the window's own requests.
// F11 (full screen on and off) is handled here; the keys of the window (F11,
// F12, Ctrl+F10) are in `events` as every other key.
void WindowPollInput(std::vector<InputEvent>& events, WindowRequests& requests);

// Waits until `due`; paced false: no wait. The web back end hands the
// browser its turn here, once every boundary, paced or not.
void WindowWait(std::chrono::steady_clock::time_point due, bool paced);

// The window's size in screen units; false when no window is open.
bool WindowSize(int& width, int& height);

// The usable size of the first display (without panels and docks), after
// WindowStart; false when it is not known.
bool WindowDisplaySize(int& width, int& height);

// Whether the window is in full screen.
bool WindowFullscreen();

// Where the picture goes in a drawing area of width x height pixels, centred,
// the rest black. With integerScaling: the largest whole multiple of 320 x 240
// (320 x 200 with square pixels) that fits. Otherwise (and in an area smaller
// than one multiple): the largest area of the picture's aspect that fits,
// filled by a smooth scale of the largest whole multiple.
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
PictureRect WindowPictureRect(int width, int height, bool squarePixels, bool integerScaling);

// The largest whole multiple of the picture that fits the area; 0 when not
// even one does.
int WindowWholeScale(int width, int height, bool squarePixels);

// What the window shows now, as 0xAARRGGBB pixels of its drawing area.
bool WindowReadPixels(std::vector<uint32_t>& argb, int& width, int& height);

// Closes the window and stops SDL.
void WindowStop();
