// GDAL's messages, caught: the last failure for demconv's error texts, the
// warnings as notes; and GDAL's progress drawn on standard error.
#pragma once

#include <string>

void CatchGdalErrors(void (*note)(const std::string& text));

// The note function StartGdal was given.
void GdalNote(const std::string& text);

// The last failure GDAL reported since ClearGdalError, as one line of at most
// a few hundred characters (or a text that says it gave none).
std::string LastGdalError();
void ClearGdalError();

// A GDAL progress function that draws "0...10...20...30...40...50...60...70...80...90...100 -
// done." on standard error, as GDAL's terminal progress does on standard output.
int ErrorStreamProgress(double done, const char* message, void* data);
