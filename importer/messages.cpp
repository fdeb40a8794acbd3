#include "importer/messages.h"

#include <cstdarg>
#include <cstdio>

#include <cpl_error.h>

static std::string GdalError;

void Say(const char* format, ...) {
    std::fputs("demconv: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

static void CPL_STDCALL KeepGdalError(CPLErr severity, CPLErrorNum, const char* message) {
    if (severity == CE_Warning) {
        Say("GDAL: %s", message);
    } else if (severity == CE_Failure || severity == CE_Fatal) {
        GdalError = message;
    }
}

void CatchGdalErrors() {
    CPLSetErrorHandler(KeepGdalError);
}

const std::string& LastGdalError() {
    static const std::string NoReason = "GDAL gave no reason";
    return GdalError.empty() ? NoReason : GdalError;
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
    ProgressTick = tick;
    std::fflush(stderr);
    return TRUE;
}
