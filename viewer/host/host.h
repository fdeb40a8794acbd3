// What the viewer's frame subsystem asks of the host: the port's command-line
// options, the DEM import in place of a map file, the checks before the video
// mode is set, the frame boundary and the end of the run.
#pragma once

#include <string>
#include <vector>

// Takes the port's "--" options out of the argument list, wherever they stand
// (a lone "--" ends them), leaving the program's own arguments in argv[0..argc).
// Returns -1 to go on; otherwise the run is over and the value is the exit
// status (after --help or --version, 0; after a bad option, a message on
// standard error beginning "terrview:" and a nonzero status).
int HostTakeOptions(int& argc, char** argv);

// The threads that draw a frame (--threads, else the cores the program may
// run on, at most 4; one in the page).
int HostDrawThreads();

// Without --dem, returns -1 and changes nothing. With --dem FILE: checks the
// script and the output files first (HostCheckFiles), then imports FILE with
// demconv into a temporary mesh map file that stands in front of the
// program's own arguments as argv[1]. Returns -1 to go on, else the exit
// status after a message.
int HostImportDem(std::vector<char*>& arguments);

// Closes the imported map file, if there is one.
void HostCloseImportedDem();

// Checks what can be checked before the map is loaded, so that a typo does
// not cost a load: the input script parses, and every output file (the
// script's screenshots, --screenshot, --gif, --record) can be written and is
// none of the run's inputs: the program's own (the map, the palette files),
// the script and the --dem file. Returns 0, or prints one "terrview:" message
// and returns a nonzero status.
int HostCheckFiles(const std::vector<std::string>& programInputs);

// Checks the rest of what must be sound before the video mode is set (a
// display is there unless --headless; HostCheckFiles' checks, if it has not
// run), begins the GIF and the recording, and from then on catches the end
// signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE), which end the run as
// Esc does. Returns as HostCheckFiles does.
int HostPrepare();

// The frame boundary: called once per frame, after ClearFrame and before
// ReadControls. Delivers input through vectors 9 and 8 and the mouse counters,
// shows the screen, runs the script, paces the loop.
void FrameBoundary();

// After the shut-down: writes the final screenshot and finishes the GIF and
// the recording. Returns 0, or a nonzero status after a "terrview:" message;
// after an end signal, 128 + the signal's number.
int HostFinish();

// At the very end of the run: when standard output is a terminal and the
// console left its cursor mid-line (the loading line), ends that line, so
// that the shell's prompt starts on a line of its own. Output that is not a
// terminal gets nothing.
void HostEndTerminalLine();
