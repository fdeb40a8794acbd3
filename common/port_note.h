// The port's own notes, the same in all three programs: one line each on
// standard error, prefixed with the program's name ("terrview: ",
// "gridconv: ", "demconv: "). Standard output, which carries the original
// programs' own texts, never gets them.
#pragma once

// The program's name, set once at its start; it begins every note and names
// the temporary files the program writes its outputs under.
void SetProgramName(const char* name);
const char* ProgramName();

// Writes the program's name, ": ", the text printf makes of format and a line
// end on standard error, and flushes it. Standard output is flushed first, so
// that on a terminal a note stands after the text that led to it; when the
// program's output left the terminal's cursor mid-line, the note opens with a
// line end of its own.
void PortNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the text the program last wrote to the terminal (standard output and
// standard error share one screen) ended mid-line: set by whoever writes
// partial lines (the viewer's console, a progress line); a note clears it.
void SetTerminalMidLine(bool midLine);
bool TerminalMidLine();
