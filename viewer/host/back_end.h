// The back ends behind the frame boundary, one interface for all: the window
// (an SDL window in the native build, the web page's canvas in the web build)
// and headless (no window; the screen lives in VGA memory only). These few
// functions, and the window's wait, are all the frame boundary asks of a back
// end; what the tests ask of the window besides is in
// window_back_end_testing.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/run/input_event.h"

// What the user asked of the window itself since the last poll.
struct WindowRequests {
    bool closed = false;     // the window was closed
    bool screenshot = false; // the screenshot key (F12) went down
};

struct BackEnd {
    // Starts the back end; false, with the reason, when it cannot show
    // anything (no display).
    bool (*start)(std::string& reason);
    // The video mode changed: the screen opens for mode 13h (graphics) and
    // closes for any other mode.
    void (*modeChanged)(bool graphics);
    // Shows 64,000 pixels with the DAC's colours.
    void (*show)(const uint8_t* pixels, const uint8_t* dac);
    // The input since the last call, in order, and the window's own
    // requests; the window's own keys are in `events` as every other key.
    void (*pollInput)(std::vector<InputEvent>& events, WindowRequests& requests);
    // Closes the screen and stops the back end.
    void (*stop)();
    // Whether the frame boundary waits for the window (WindowWait): the
    // window is paced to the frame rate, headless runs as fast as it can.
    bool waits;
};

// The window: window_back_end.cpp, or web_back_end.cpp in the web build.
extern const BackEnd WindowBackEnd;
// Headless (headless_back_end.cpp): nothing to show, no input of its own, no
// waiting.
extern const BackEnd HeadlessBackEnd;

// The window's wait, called directly rather than through the record: in the
// page it gives the browser its turn, which unwinds and rewinds the stack
// through Asyncify, and Asyncify follows direct calls only. Waits until
// `due`; paced false: no wait. The web back end hands the browser its turn
// here at every paced boundary, and unpaced once every few milliseconds.
void WindowWait(std::chrono::steady_clock::time_point due, bool paced);
