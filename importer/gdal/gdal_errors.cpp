#include "importer/gdal/gdal_errors.h"

#include <cstdio>

#include <cpl_error.h>

#include "common/port_note.h"

namespace {

std::string GdalError;
void (*NoteFunction)(const std::string&) = nullptr;

// A message of GDAL's or PROJ's as one line, cut after 300 characters.
std::string OneShortLine(const char* message) {
    std::string text;
    for (const char* p = message; *p != '\0' && text.size() < 300; ++p) {
        text += static_cast<unsigned char>(*p) < 0x20 ? ' ' : *p;
    }
    if (text.size() >= 300) {
        text += "...";
    }
    return text;
}

void CPL_STDCALL KeepGdalError(CPLErr severity, CPLErrorNum, const char* message) {
    if (severity == CE_Warning) {
        GdalNote("GDAL: " + OneShortLine(message));
    } else if (severity == CE_Failure || severity == CE_Fatal) {
        GdalError = OneShortLine(message);
    }
}

} // namespace

void CatchGdalErrors(void (*note)(const std::string& text)) {
    NoteFunction = note;
    CPLSetErrorHandler(KeepGdalError);
}

void GdalNote(const std::string& text) {
    if (NoteFunction != nullptr) {
        NoteFunction(text);
    }
}

std::string LastGdalError() {
    return GdalError.empty() ? "GDAL gave no reason" : GdalError;
}

void ClearGdalError() {
    GdalError.clear();
}

// The last tick drawn: 0..40, one per 2.5 %; -1 before the first call.
static int ProgressTick = -1;

int ErrorStreamProgress(double done, const char*, void*) {
    const int tick = done >= 1.0 ? 40 : done <= 0.0 ? 0 : static_cast<int>(done * 40.0);
    if (tick < ProgressTick) {
        ProgressTick = -1; // a new run
    }
    for (int t = ProgressTick + 1; t <= tick; ++t) {
        if (t % 4 == 0) {
            std::fprintf(stderr, "%d", t / 4 * 10);
        } else {
            std::fputc('.', stderr);
        }
    }
    if (tick == 40 && ProgressTick < 40) {
        std::fputs(" - done.\n", stderr);
    }
    // A note while the line is drawn (a GDAL warning) begins a line of its own.
    SetTerminalMidLine(tick < 40);
    ProgressTick = tick;
    std::fflush(stderr);
    return TRUE;
}
