// Writes the input of a run as script commands: keys as press and release by
// name, mouse motion, buttons, and "frames N" for the boundaries between.
#include "viewer/run/record_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/output_file.h"
#include "viewer/run/input_script.h"

namespace {

FILE* Recording = nullptr;
OutputFile RecordingFile;
int64_t RecordedBoundary = 1; // the boundary the commands written last run at

void AdvanceTo(int64_t boundary) {
    if (boundary > RecordedBoundary) {
        std::fprintf(Recording, "frames %lld\n",
                     static_cast<long long>(boundary - RecordedBoundary));
        RecordedBoundary = boundary;
    }
}

} // namespace

bool RecordOpen(const std::string& path, std::string& reason) {
    RecordedBoundary = 1;
    if (!OutputBegin(path, RecordingFile, reason)) {
        return false;
    }
    Recording = fdopen(RecordingFile.descriptor, "w");
    if (Recording == nullptr) {
        reason = std::strerror(errno);
        OutputAbandon(RecordingFile);
        return false;
    }
    RecordingFile.descriptor = -1;
    std::fprintf(Recording, "# recorded by terrview\n");
    return true;
}

void RecordInput(const InputEvent& event, int64_t boundary) {
    if (Recording == nullptr) {
        return;
    }
    AdvanceTo(boundary);
    switch (event.kind) {
    case InputKind::Key: {
        const char* name = NameOfKey(event.prefix, event.code);
        if (name != nullptr) {
            std::fprintf(Recording, "%s %s\n", event.down ? "press" : "release", name);
        }
        break;
    }
    case InputKind::Motion:
        std::fprintf(Recording, "mouse %d %d\n", event.dx, event.dy);
        break;
    case InputKind::Button:
        std::fprintf(Recording, "button %s %s\n", event.button == 0 ? "left" : "right",
                     event.down ? "down" : "up");
        break;
    }
}

bool RecordClose(int64_t lastBoundary, std::string& reason) {
    if (Recording == nullptr) {
        return true;
    }
    AdvanceTo(lastBoundary);
    FILE* recording = Recording;
    Recording = nullptr;
    return OutputCloseStream(RecordingFile, recording, true, reason);
}

void RecordAbandon() {
    if (Recording != nullptr) {
        std::fclose(Recording);
        Recording = nullptr;
    }
    OutputAbandon(RecordingFile);
}
