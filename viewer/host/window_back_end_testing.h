// Test-only hooks of the window back end (window_back_end.cpp): what the
// window looks like, beyond the interface the frame boundary calls
// (back_end.h).
#pragma once

#include <cstdint>
#include <vector>

// The window's size in screen units; false when no window is open.
bool WindowSize(int& width, int& height);

// The usable size of the first display (without panels and docks), after the
// back end started; false when it is not known.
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
