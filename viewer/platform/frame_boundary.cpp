// The frame boundary: input, timer ticks, the screen, the script and pacing.
#include "viewer/platform/host.h"
#include "viewer/platform/machine.h"
#include "viewer/platform/options.h"

void ResetFrameClock() {}
int HostPrepare() {
    return 0;
}
void FrameBoundary() {}
int HostFinish() {
    return 0;
}
void BackEndVideoModeChanged() {}
