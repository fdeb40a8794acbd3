// Test-only hooks of the host: a whole fresh run in one process.
#pragma once

// Back to the power-on state of the machine (Machine = {}) with no options,
// the frame counter and the clocks at 0 and no script loaded.
void HostResetMachine();
