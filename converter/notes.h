// The port's own notes: one line each on standard error, prefixed "gridconv:".
// The program's own messages stay on standard output, unchanged.
#pragma once

// Writes "gridconv: " and the text that printf makes of format, and a line end.
// Standard output is flushed first, so that on a terminal a note stands after
// the messages that led to it.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
