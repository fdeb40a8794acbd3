// gridconv's settings as the program starts with them: kept once, and put
// back before every input of a target that reads gridconv's command line.
#pragma once

void KeepGridconvSettings();
void RestoreGridconvSettings();
