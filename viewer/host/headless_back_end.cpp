// The headless back end: no window and no input of its own; the screen
// lives in VGA memory, where the screenshots and the GIF read it, and the
// loop runs as fast as it can on the virtual clock.
#include "viewer/host/back_end.h"

namespace {

bool Start(std::string&) {
    return true;
}

void ModeChanged(bool) {}

void Show(const uint8_t*, const uint8_t*) {}

void PollInput(std::vector<InputEvent>&, WindowRequests&) {}

void Stop() {}

} // namespace

const BackEnd HeadlessBackEnd = {
    .start = Start,
    .modeChanged = ModeChanged,
    .show = Show,
    .pollInput = PollInput,
    .stop = Stop,
    .waits = false,
};
