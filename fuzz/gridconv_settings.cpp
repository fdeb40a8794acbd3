/*
 * Copies gridconv's five global settings into file-local variables and writes them back on
 * request. KeepGridconvSettings must run first: the copies start at zero, so an earlier restore
 * would zero the settings.
 */
#include "fuzz/gridconv_settings.h"

#include <cstdint>

#include "converter/command_line.h"

namespace {

int16_t StartOffsetX, StartOffsetY, StartCompressionScale, StartTModeSwitch, StartHSwitchValue;

} // namespace

void KeepGridconvSettings() {
    StartOffsetX = OffsetX;
    StartOffsetY = OffsetY;
    StartCompressionScale = CompressionScale;
    StartTModeSwitch = TModeSwitch;
    StartHSwitchValue = HSwitchValue;
}

void RestoreGridconvSettings() {
    OffsetX = StartOffsetX;
    OffsetY = StartOffsetY;
    CompressionScale = StartCompressionScale;
    TModeSwitch = StartTModeSwitch;
    HSwitchValue = StartHSwitchValue;
}
