// demconv's messages: failures and notes on standard error, one line each,
// prefixed "demconv:", and GDAL's own errors caught on the way.
#pragma once

#include <string>

// Prints "demconv: " and the formatted text as one line on standard error.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Routes GDAL's errors into LastGdalError instead of standard error; GDAL's
// warnings are shown as notes.
void CatchGdalErrors();

// The text of the last error GDAL reported since ClearGdalError (or a text
// that says it gave none).
const std::string& LastGdalError();
void ClearGdalError();

// A GDAL progress function that draws "0...10...20...30...40...50...60...70...80...90...100 -
// done." on standard error, as GDAL's terminal progress does on standard output.
int ErrorStreamProgress(double done, const char* message, void* data);
